#pragma once

#include "engine/InstallJournal.h"
#include "platform/ui/ProgressCtrl.h"
#include "platform/ui/WorkDialog.h"

#include <string>

// The "Updating Shortcuts..." dialog: creates the Start Menu folder and one
// shortcut in it for every program of the installed "bin" tree, under the
// hourglass. IDOK once every program was offered a shortcut; IDCANCEL when
// the folder could not be created or the record could not be written (the
// user saw why).
class CUpdatingShortcuts : public platform::WorkDialog {
public:
    enum { IDD = 143, IDC_PROGRESS = 1007 };

    // Where the folder (and whether it was created here) and the links are
    // recorded: the caller opens the journal (or keeps it in memory).
    explicit CUpdatingShortcuts(InstallJournal& journal, QWidget* parent = nullptr);
    ~CUpdatingShortcuts() override;

    CProgressCtrl m_ctlProgress;
    std::string m_strFolder;     // the Start Menu folder's full path
    std::string m_strInstallDir; // the installation directory

    const InstallRecord& Record() const { return m_journal.Record(); }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool PrepareWork() override;
    bool DoWork() override;

private:
    InstallJournal& m_journal;
};
