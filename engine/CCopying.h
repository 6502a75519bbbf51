#pragma once

#include "engine/InstallJournal.h"
#include "platform/ui/AnimateCtrl.h"
#include "platform/ui/CDialog.h"
#include "platform/ui/ProgressCtrl.h"

#include <string>

// The "Copying" dialog: creates the destination and copies the CD's "bin"
// and "src" trees into it, with the copy animation, the demo being copied
// and a bar. The whole copy runs inside its one timer message; DoModal
// returns IDOK once both trees are copied and IDCANCEL after a failure,
// whose reason the user has seen already.
class CCopying : public CDialog {
public:
    enum {
        IDD = 140,
        IDC_ANIMATE = 1005,
        IDC_STATUS = 1006,
        IDC_PROGRESS = 1007,
        IDR_COPY_AVI = 142
    };

    explicit CCopying(QWidget* parent = nullptr);
    ~CCopying() override;

    CProgressCtrl m_ctlProgress;
    CAnimateCtrl m_ctlAnimate;
    std::string m_strStatus;
    std::string m_strDestination; // set by the creator before DoModal
    std::string m_strFormat;

    // Where the directories made and the files written are recorded, as
    // they are made (set by the creator before DoModal; without one they
    // are kept in the dialog's own journal, in memory).
    InstallJournal* m_pJournal = nullptr;
    // What the copy recorded, also after a failure.
    const InstallRecord& Record() const { return Journal().Record(); }

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnTimer(UINT_PTR id) override;

private:
    InstallJournal& Journal() const { return m_pJournal ? *m_pJournal : m_ownJournal; }
    mutable InstallJournal m_ownJournal;
};
