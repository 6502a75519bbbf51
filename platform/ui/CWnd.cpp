/*
 * Looks up controls by ID; a detached object finds none.
 */
#include "platform/ui/CWnd.h"

#include "platform/ui/DialogControls.h"

QWidget* CWnd::GetDlgItem(int id) const {
    return platform::FindControl(m_hWnd, id);
}
