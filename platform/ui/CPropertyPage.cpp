/*
 * Refreshes a page's controls on returning to it and stores them on leaving.
 */
#include "platform/ui/CPropertyPage.h"

BOOL CPropertyPage::OnSetActive() {
    if (m_bFirstSetActive)
        m_bFirstSetActive = false;
    else
        UpdateData(FALSE);
    return TRUE;
}

BOOL CPropertyPage::OnKillActive() {
    UpdateData(TRUE);
    return TRUE;
}
