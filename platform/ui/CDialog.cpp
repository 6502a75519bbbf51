#include "platform/ui/CDialog.h"

#include "platform/ui/DialogControls.h"
#include "platform/ui/FocusRestorer.h"
#include "platform/ui/ModalLoop.h"
#include "platform/ui/WindowPlacement.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

namespace {

constexpr const char* kDialogProperty = "velmora_cdialog";

} // namespace

// The top-level window of a modal dialog. It hands Esc and the close box to
// the dialog object's OnCancel, and refuses them while a timer handler is
// doing the dialog's work: such dialogs end themselves.
class ModalDialogWindow : public QDialog {
public:
    ModalDialogWindow(CDialog* owner, QWidget* parent) : QDialog(parent), m_owner(owner) {}
    void Forget() { m_owner = nullptr; }
    int m_busy = 0;

protected:
    void reject() override {
        if (m_busy)
            return;
        if (m_owner)
            m_owner->OnCancel();
        else
            QDialog::reject();
    }

private:
    CDialog* m_owner;
};

void DDX_Text(CDataExchange* pDX, int id, std::string& value) {
    QWidget* control = pDX->m_pDlgWnd->GetDlgItem(id);
    if (!control) {
        qWarning("DDX_Text: dialog %d has no control %d", pDX->m_pDlgWnd->TemplateId(), id);
        return;
    }
    if (pDX->m_bSaveAndValidate)
        value = platform::GetControlText(control);
    else
        platform::SetControlText(control, value);
}

void DDX_Check(CDataExchange* pDX, int id, int& value) {
    auto* box = qobject_cast<QAbstractButton*>(pDX->m_pDlgWnd->GetDlgItem(id));
    if (!box) {
        qWarning("DDX_Check: dialog %d has no check box %d", pDX->m_pDlgWnd->TemplateId(), id);
        return;
    }
    if (pDX->m_bSaveAndValidate)
        value = box->isChecked() ? 1 : 0;
    else
        box->setChecked(value != 0);
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
    if (control.GetSafeHwnd())
        return;
    QWidget* window = pDX->m_pDlgWnd->GetDlgItem(id);
    if (!window) {
        qWarning("DDX_Control: dialog %d has no control %d", pDX->m_pDlgWnd->TemplateId(), id);
        return;
    }
    control.Attach(window);
}

CDialog::CDialog(int templateId, QWidget* parent) : m_templateId(templateId), m_pParent(parent) {}

CDialog::~CDialog() {
    DestroyWindow();
}

void CDialog::OnClicked(int id, std::function<void()> handler) {
    m_clickHandlers[id] = std::move(handler);
}

void CDialog::OnNotify(int id, UINT code, std::function<void(NMHDR*, LRESULT*)> handler) {
    m_notifyHandlers[{id, code}] = std::move(handler);
}

CDialog* CDialog::FromWindow(const QWidget* window) {
    if (!window)
        return nullptr;
    return reinterpret_cast<CDialog*>(window->property(kDialogProperty).value<quintptr>());
}

LRESULT CDialog::SendNotify(QWidget* control, NMHDR& header) {
    for (QWidget* w = control ? control->parentWidget() : nullptr; w; w = w->parentWidget()) {
        CDialog* dialog = FromWindow(w);
        if (!dialog)
            continue;
        auto it = dialog->m_notifyHandlers.find({static_cast<int>(header.idFrom), header.code});
        if (it == dialog->m_notifyHandlers.end())
            return 0;
        LRESULT result = 0;
        auto handler = it->second; // the handler may change the map
        handler(&header, &result);
        return result;
    }
    return 0;
}

void CDialog::OnCommand(int id) {
    auto it = m_clickHandlers.find(id);
    if (it != m_clickHandlers.end()) {
        auto handler = it->second;
        handler();
    } else if (id == win::IDOK) {
        OnOK();
    } else if (id == win::IDCANCEL) {
        OnCancel();
    }
}

bool CDialog::CreateOn(QWidget* window, bool place) {
    if (!m_template || m_template->id != m_templateId) {
        m_template = platform::FindDialogTemplate(m_templateId);
        if (!m_template) {
            qWarning("Dialog template %d is missing from the resource script", m_templateId);
            return false;
        }
    }
    platform::UseClassicLook();
    const platform::DialogMetrics metrics(*m_template);
    window->setFont(metrics.Font());
    window->setProperty(kDialogProperty, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
    platform::CreateControls(window, *m_template, metrics, place);
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        const int id = platform::ControlId(button);
        if (id == -1)
            continue;
        QObject::connect(button, &QAbstractButton::clicked, window, [this, id] { OnCommand(id); });
    }
    m_hWnd = window;
    return true;
}

void CDialog::DestroyWindow() {
    for (auto& [id, timer] : m_timers)
        delete timer;
    m_timers.clear();
    if (QWidget* window = m_hWnd.data()) {
        m_hWnd = nullptr;
        window->setProperty(kDialogProperty, QVariant());
        if (auto* modal = dynamic_cast<ModalDialogWindow*>(window))
            modal->Forget();
        delete window;
    }
}

void CDialog::SelectEditText(QWidget* control) {
    // Windows selects an edit's text whenever the dialog manager gives it
    // the focus, so what the user types replaces it. Qt does so only for a
    // focus that arrives by Tab while the window is active.
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->selectAll();
}

void CDialog::FocusFirstTabStop() {
    if (!m_hWnd)
        return;
    for (QWidget* w : m_hWnd->findChildren<QWidget*>()) {
        if (platform::ControlId(w) != -1 || !platform::ControlClass(w).empty()) {
            if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && !w->isHidden()) {
                w->setFocus(Qt::TabFocusReason);
                SelectEditText(w);
                return;
            }
        }
    }
}

int CDialog::DoModal() {
    QWidget* owner = m_pParent;
    if (!owner)
        owner = platform::OwnerWindow(nullptr);
    // Declared before the window, so it acts once the window is gone.
    platform::FocusRestorer restoreFocus(owner);
    auto* window = new ModalDialogWindow(this, owner);
    // The controls exist for OnInitDialog, but take their places in pixels
    // only after it: measuring the dialog font loads the font database the
    // first time, which is slow, and a dialog that starts a timer in
    // OnInitDialog (as the Copying dialog does) should not wait for that
    // before its time starts to run. Nothing is shown in between.
    if (!CreateOn(window, false)) {
        delete window;
        return -1;
    }
    window->setWindowTitle(QString::fromStdString(m_template->caption));
    window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    window->setModal(true);
    m_ended = false;
    m_nModalResult = -1;
    m_inModalLoop = false;

    const BOOL focusFirst = OnInitDialog();
    if (QWidget* shown = m_hWnd.data()) {
        const platform::DialogMetrics metrics(*m_template);
        platform::PlaceControls(shown, metrics);
        shown->setFixedSize(metrics.ToPixelsX(m_template->cx), metrics.ToPixelsY(m_template->cy));
        platform::CentreOverOwner(shown, owner);
        shown->ensurePolished();
        if (focusFirst)
            FocusFirstTabStop();
    }
    if (!m_ended && m_hWnd) {
        m_inModalLoop = true;
        const int result = platform::RunModalLoop(*window);
        m_inModalLoop = false;
        if (!m_ended)
            m_nModalResult = result; // closed without EndDialog: treat as its result
    }
    DestroyWindow();
    return m_nModalResult;
}

void CDialog::EndDialog(int result) {
    m_nModalResult = result;
    m_ended = true;
    for (auto& [id, timer] : m_timers)
        timer->stop();
    if (m_inModalLoop)
        if (auto* dialog = qobject_cast<QDialog*>(m_hWnd.data()))
            dialog->done(result);
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE))
        return;
    EndDialog(win::IDOK);
}

void CDialog::OnCancel() {
    EndDialog(win::IDCANCEL);
}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    if (!m_hWnd)
        return FALSE;
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

UINT_PTR CDialog::SetTimer(UINT_PTR id, UINT elapseMs, std::nullptr_t) {
    if (!m_hWnd)
        return 0;
    QTimer*& timer = m_timers[id];
    if (!timer) {
        timer = new QTimer(m_hWnd);
        QObject::connect(timer, &QTimer::timeout, m_hWnd, [this, id] {
            auto* modal = dynamic_cast<ModalDialogWindow*>(m_hWnd.data());
            if (modal)
                ++modal->m_busy;
            QPointer<QWidget> guard = m_hWnd;
            OnTimer(id);
            if (modal && guard)
                --modal->m_busy;
        });
    }
    timer->start(static_cast<int>(elapseMs));
    return id ? id : 1;
}

BOOL CDialog::KillTimer(UINT_PTR id) {
    auto it = m_timers.find(id);
    if (it == m_timers.end())
        return FALSE;
    // The timer may be the one whose handler is running: let it go once
    // its signal has been delivered.
    it->second->stop();
    it->second->deleteLater();
    m_timers.erase(it);
    return TRUE;
}
