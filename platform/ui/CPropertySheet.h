#pragma once

#include "platform/ui/CWnd.h"
#include "platform/ui/WinMessages.h"

#include <string>
#include <string_view>
#include <vector>

class CPropertyPage;
class QDialog;
class QStackedWidget;
class QPushButton;

// Wizard buttons (PSM_SETWIZBUTTONS) and the results and button IDs of a
// wizard, with the platform's values.
enum : DWORD {
    PSWIZB_BACK = 0x1,
    PSWIZB_NEXT = 0x2,
    PSWIZB_FINISH = 0x4,
    PSWIZB_DISABLEDFINISH = 0x8,
};
enum : UINT { PSM_SETWIZBUTTONS = 0x400 + 112 };
enum : int { ID_WIZBACK = 0x3023, ID_WIZNEXT = 0x3024, ID_WIZFINISH = 0x3025 };

// A property sheet in wizard mode: the pages one at a time above the
// buttons "< &Back", "&Next >" (or "Finish" in its place) and "Cancel",
// which the current page sets with PSM_SETWIZBUTTONS. The title bar shows
// the current page's caption. Only wizard mode is offered; it is the only
// one the program uses.
class CPropertySheet : public CWnd {
public:
    explicit CPropertySheet(std::string_view caption = {}, QWidget* parent = nullptr,
                            UINT selectPage = 0);
    ~CPropertySheet() override;

    // The pages stay the caller's; they must outlive DoModal.
    void AddPage(CPropertyPage* page);
    void SetWizardMode() { m_bWizard = true; }
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    int GetActiveIndex() const { return m_nActive; }
    CPropertyPage* GetActivePage() const;

    // Runs the wizard; ID_WIZFINISH after Finish, IDCANCEL after Cancel, Esc
    // or the close box, -1 when a page's template is missing.
    int DoModal();

    void SetWizardButtons(DWORD flags);
    // PSM_SETWIZBUTTONS with lParam the PSWIZB_* bits; other messages are ignored.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // The sheet's buttons, as a click would press them (also used by tests).
    void PressButton(int id);

private:
    bool ActivatePage(int index);
    void EndWizard(int result);

    std::string m_strCaption;
    QPointer<QWidget> m_pParent;
    std::vector<CPropertyPage*> m_pages;
    bool m_bWizard = false;
    int m_nActive = -1;
    UINT m_nStartPage = 0;
    QDialog* m_window = nullptr;
    QStackedWidget* m_stack = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_finish = nullptr;
    QPushButton* m_cancel = nullptr;
    int m_nResult = win::IDCANCEL;
};
