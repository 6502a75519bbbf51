#include "engine/CCopying.h"

#include "engine/CopyInstallation.h"
#include "engine/ErrorMessages.h"
#include "engine/FileSystemHelpers.h"
#include "platform/base/LastError.h"

CCopying::CCopying(InstallJournal& journal, QWidget* parent)
    : WorkDialog(IDD, parent, Cursor::Hourglass), m_journal(journal) {}

CCopying::~CCopying() = default;

void CCopying::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_PROGRESS, m_ctlProgress);
    DDX_Control(pDX, IDC_ANIMATE, m_ctlAnimate);
    DDX_Text(pDX, IDC_STATUS, m_strStatus);
}

bool CCopying::PrepareWork() {
    m_ctlAnimate.Open(IDR_COPY_AVI);
    // One step for every directory the copy will finish, so the bar is full
    // exactly when the copy is done.
    FitBar(m_ctlProgress, CountCopySteps(GetProgramDirectory()));
    return true;
}

bool CCopying::DoWork() {
    CopyProgress progress;
    progress.showStatus = [this](const std::string& status) {
        m_strStatus = status;
        UpdateData(FALSE);
    };
    progress.step = [this] { Step(); };
    progress.treeBegins = [this](const std::string& format) { m_strFormat = format; };

    platform::Result copied =
        CopyInstallation(GetProgramDirectory(), m_strDestination, progress, m_journal);
    // What was written is on the disk in either case; the journal says so
    // before the user is told anything, and a journal that cannot is a
    // failed copy.
    const platform::Result synced = m_journal.Sync();
    if (copied && !synced)
        copied = synced;
    if (!copied) {
        copied.SetLastError();
        ShowLastError();
        return false;
    }
    return true;
}
