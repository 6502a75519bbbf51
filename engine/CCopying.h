#pragma once

#include "engine/InstallJournal.h"
#include "platform/ui/AnimateCtrl.h"
#include "platform/ui/ProgressCtrl.h"
#include "platform/ui/WorkDialog.h"

#include <string>

// The "Copying" dialog: creates the destination and copies the CD's "bin"
// and "src" trees into it, with the copy animation, the demo being copied
// and a bar, under the hourglass. DoModal returns IDOK once both trees are
// copied and IDCANCEL after a failure, whose reason the user has seen
// already.
class CCopying : public platform::WorkDialog {
public:
    enum {
        IDD = 140,
        IDC_ANIMATE = 1005,
        IDC_STATUS = 1006,
        IDC_PROGRESS = 1007,
        IDR_COPY_AVI = 142
    };

    // Where the directories made and the files written are recorded, as
    // they are made: the caller opens the journal (or keeps it in memory).
    explicit CCopying(InstallJournal& journal, QWidget* parent = nullptr);
    ~CCopying() override;

    CProgressCtrl m_ctlProgress;
    CAnimateCtrl m_ctlAnimate;
    std::string m_strStatus;
    std::string m_strDestination; // set by the creator before DoModal
    std::string m_strFormat;

    // What the copy recorded, also after a failure.
    const InstallRecord& Record() const { return m_journal.Record(); }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool PrepareWork() override;
    bool DoWork() override;

private:
    InstallJournal& m_journal;
};
