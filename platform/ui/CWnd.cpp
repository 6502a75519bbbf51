#include "platform/ui/CWnd.h"

#include "platform/ui/DialogControls.h"

BOOL CWnd::EnableWindow(BOOL enable) {
    if (!m_hWnd)
        return FALSE;
    const BOOL wasDisabled = !m_hWnd->isEnabled();
    m_hWnd->setEnabled(enable != FALSE);
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const {
    return m_hWnd && m_hWnd->isEnabled();
}

void CWnd::ShowWindow(int showCommand) {
    if (m_hWnd)
        m_hWnd->setVisible(showCommand != win::SW_HIDE);
}

BOOL CWnd::IsWindowVisible() const {
    return m_hWnd && m_hWnd->isVisible();
}

void CWnd::SetWindowText(std::string_view text) {
    if (!m_hWnd)
        return;
    if (m_hWnd->isWindow())
        m_hWnd->setWindowTitle(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    else
        platform::SetControlText(m_hWnd, text);
}

std::string CWnd::GetWindowText() const {
    if (!m_hWnd)
        return {};
    if (m_hWnd->isWindow())
        return m_hWnd->windowTitle().toStdString();
    return platform::GetControlText(m_hWnd);
}

int CWnd::GetDlgCtrlID() const {
    return platform::ControlId(m_hWnd);
}

QWidget* CWnd::GetDlgItem(int id) const {
    return platform::FindControl(m_hWnd, id);
}
