#pragma once

#include "platform/ui/AnimateCtrl.h"
#include "platform/ui/ProgressCtrl.h"
#include "platform/ui/WorkDialog.h"
#include "uninstall/Notice.h"
#include "uninstall/Uninstallation.h"

#include <string>

// The "Deleting" dialog: runs Uninstall's four stages as its work, naming
// each stage while the delete animation plays and the bar advances, and
// tells the user what each stage reports; unlike the installation's
// dialogs it shows no hourglass. DoModal returns IDOK when the installation
// directory and the Start Menu folder were dealt with, IDCANCEL when either
// failed or no installation is recorded (the user has seen why).
class CDeleting : public platform::WorkDialog {
public:
    enum {
        IDD = 146,
        IDC_ANIMATE = 1005,
        IDC_STATUS = 1006,
        IDC_PROGRESS = 1007,
        IDR_DELETE_AVI = 131
    };

    explicit CDeleting(QWidget* parent = nullptr);
    ~CDeleting() override;

    CProgressCtrl m_ctlProgress;
    CAnimateCtrl m_ctlAnimate;
    std::string m_strStatus;
    int m_bDeleteAppWizard = FALSE; // set by the creator before DoModal
    std::string m_strInstallDir;    // read from the settings when the dialog opens
    std::string m_strFolder;        // likewise

    // Starts reading the installations' record, if it has not begun: the
    // question before the removal and the dialog's own start then hide a
    // large one's read. Called with the installation lock held; the dialog
    // starts it itself otherwise.
    void StartReadingRecord() { m_uninstallation.StartReadingRecord(); }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool PrepareWork() override;
    bool DoWork() override;

private:
    void ShowStatus(const char* status);
    void Tell(const Notices& notices);

    Uninstallation m_uninstallation;
};
