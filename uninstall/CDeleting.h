#pragma once

#include "platform/ui/AnimateCtrl.h"
#include "platform/ui/CDialog.h"
#include "platform/ui/FittedProgress.h"
#include "platform/ui/ProgressCtrl.h"
#include "uninstall/RecordedRemoval.h"

#include <future>
#include <optional>
#include <string>

// The "Deleting" dialog: removes, inside its one timer message, what the
// installation put into the installation directory and the Start Menu
// folder, the AppWizard file when asked, and the settings, naming each
// stage while the delete animation plays and the bar advances. Only what
// the installation's record names is deleted; the user's own files stay
// and the user is told where. DoModal returns IDOK when the installation
// directory and the Start Menu folder were dealt with, IDCANCEL when either
// failed or no installation is recorded (the user has seen why).
class CDeleting : public CDialog {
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

    BOOL OnInitDialog() override;

    // Starts reading the installations' record, if it has not begun, on a
    // thread of its own: a large one takes a while, which the question
    // before the removal and the dialog's own start then hide. Called with
    // the installation lock held, as a leftover of a killed rewrite of the
    // record is cleared first; the dialog starts it itself otherwise.
    void StartReadingRecord();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnTimer(UINT_PTR id) override;

    // Removes the recorded tree, one bar step per entry. A file that cannot
    // be deleted shows the system's text at once.
    RemovalOutcome DeleteDirectoryTree(const RecordedTree& tree);

private:
    void ShowStatus(const char* status);
    // The four stages; the first two return false when they failed.
    bool DeleteInstallationDirectory();
    bool DeleteStartMenuFolder();
    void DeleteAppWizard();
    void DeleteRegistryEntries();
    void Error(const std::string& text);
    // Names every record that was set aside as damaged, and where it is.
    void TellOfDamagedRecords();
    // Names what of the installation's stayed, and why, in one message.
    void ShowKept(const RemovalOutcome& outcome, const char* files, const char* folders,
                  const char* closing);
    // The bar: one step per entry of the two trees, one for each of the
    // last two stages, fitted to the bar's 16-bit range.
    void Advance();
    void AdvanceTo(std::int64_t done);

    // Saves what is left of the installations' own after the removal, so a
    // later installation takes it over and its Uninstall finishes the job.
    void SaveRemainingRecord();

    // The record and the trees it names, read on a thread of their own while
    // the dialog shows and its timer runs; taken when the removal starts.
    struct RecordRead {
        std::optional<InstallRecord> record;
        RecordedTree installTree;
        RecordedTree shortcutTree;
    };
    static RecordRead ReadRecord();
    void TakeRecord();
    std::future<RecordRead> m_reading;

    // None when there is none, or it cannot be trusted. Its files and
    // shortcuts are taken into the two trees.
    std::optional<InstallRecord> m_record;
    RecordedTree m_installTree;
    RecordedTree m_shortcutTree;
    InstallRecord m_remaining;
    platform::FittedProgress m_progress;
};
