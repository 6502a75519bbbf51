#include "platform/ui/CPropertySheet.h"

#include "platform/ui/CPropertyPage.h"
#include "platform/ui/DialogControls.h"
#include "platform/ui/FocusRestorer.h"
#include "platform/ui/ModalLoop.h"
#include "platform/ui/WindowPlacement.h"

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QPushButton>
#include <QStackedWidget>

namespace {

// The sheet's window: Esc and the close box are its Cancel button.
class SheetWindow : public QDialog {
public:
    SheetWindow(CPropertySheet* sheet, QWidget* parent) : QDialog(parent), m_sheet(sheet) {}

protected:
    void reject() override { m_sheet->PressButton(win::IDCANCEL); }

private:
    CPropertySheet* m_sheet;
};

} // namespace

CPropertySheet::CPropertySheet(std::string_view caption, QWidget* parent, UINT selectPage)
    : m_strCaption(caption), m_pParent(parent), m_nStartPage(selectPage) {}

CPropertySheet::~CPropertySheet() = default;

void CPropertySheet::AddPage(CPropertyPage* page) {
    page->m_pSheet = this;
    m_pages.push_back(page);
}

CPropertyPage* CPropertySheet::GetActivePage() const {
    return m_nActive >= 0 && m_nActive < GetPageCount()
               ? m_pages[static_cast<std::size_t>(m_nActive)]
               : nullptr;
}

int CPropertySheet::DoModal() {
    if (m_pages.empty())
        return -1;
    platform::UseClassicLook();
    // The sheet is as large as its largest page, measured in the pages' font.
    int pageCx = 0, pageCy = 0;
    std::optional<platform::DialogMetrics> metrics;
    for (CPropertyPage* page : m_pages) {
        auto t = platform::FindDialogTemplate(page->TemplateId());
        if (!t) {
            qWarning("Property page template %d is missing from the resource script",
                     page->TemplateId());
            return -1;
        }
        if (!metrics)
            metrics.emplace(*t);
        pageCx = std::max(pageCx, t->cx);
        pageCy = std::max(pageCy, t->cy);
    }
    const platform::DialogMetrics& m = *metrics;

    QWidget* owner = m_pParent;
    if (!owner)
        owner = platform::OwnerWindow(nullptr);
    // Declared before the window, so it acts once the window is gone: the
    // keys go back to where they were, with or without a window manager.
    platform::FocusRestorer restoreFocus(owner);
    auto* window = new SheetWindow(this, owner);
    m_window = window;
    m_hWnd = window;
    window->setFont(m.Font());
    window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    window->setModal(true);

    // Layout in dialog units: the page, an etched line, then the buttons at
    // the right, Back and Next touching, Cancel apart.
    const int margin = 4, gap = 7, buttonCx = 50, buttonCy = 14;
    const int lineY = margin + pageCy + margin;
    const int buttonsY = lineY + gap;
    const int sheetCx = pageCx + 2 * margin;
    const int sheetCy = buttonsY + buttonCy + gap;
    window->setFixedSize(m.ToPixelsX(sheetCx), m.ToPixelsY(sheetCy));

    m_stack = new QStackedWidget(window);
    m_stack->setGeometry(m.ToPixels(margin, margin, pageCx, pageCy));
    auto* line = new QFrame(window);
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    line->setGeometry(m.ToPixelsX(margin), m.ToPixelsY(lineY), m.ToPixelsX(pageCx), 2);

    auto makeButton = [&](const char* text, int id, int x) {
        auto* button = new QPushButton(QString::fromUtf8(text), window);
        platform::SetControlId(button, id);
        button->setFont(m.Font());
        button->setGeometry(m.ToPixels(x, buttonsY, buttonCx, buttonCy));
        QObject::connect(button, &QPushButton::clicked, window, [this, id] { PressButton(id); });
        return button;
    };
    const int cancelX = sheetCx - gap - buttonCx;
    const int nextX = cancelX - gap - buttonCx;
    m_back = makeButton("< &Back", ID_WIZBACK, nextX - buttonCx);
    m_next = makeButton("&Next >", ID_WIZNEXT, nextX);
    m_finish = makeButton("Finish", ID_WIZFINISH, nextX);
    m_cancel = makeButton("Cancel", win::IDCANCEL, cancelX);
    m_finish->hide();
    SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);

    platform::CentreOverOwner(window, owner);
    m_nResult = win::IDCANCEL;
    m_nActive = -1;
    const int start = m_nStartPage < m_pages.size() ? static_cast<int>(m_nStartPage) : 0;
    int result = -1;
    if (ActivatePage(start))
        result = platform::RunModalLoop(*window) == ID_WIZFINISH ? static_cast<int>(ID_WIZFINISH)
                                                                 : static_cast<int>(win::IDCANCEL);

    // The pages' windows go with the sheet; their members stay readable.
    for (CPropertyPage* page : m_pages) {
        page->DestroyWindow();
        page->m_bFirstSetActive = true;
    }
    m_window = nullptr;
    m_stack = nullptr;
    m_back = m_next = m_finish = m_cancel = nullptr;
    m_hWnd = nullptr;
    m_nActive = -1;
    delete window;
    return result;
}

bool CPropertySheet::ActivatePage(int index) {
    CPropertyPage* page = m_pages[static_cast<std::size_t>(index)];
    if (!page->GetSafeHwnd()) {
        auto* pageWindow = new QWidget;
        page->m_bFirstSetActive = true;
        if (!page->CreateOn(pageWindow)) {
            delete pageWindow;
            return false;
        }
        const platform::DialogMetrics m(*page->Template());
        pageWindow->setFixedSize(m.ToPixelsX(page->Template()->cx),
                                 m.ToPixelsY(page->Template()->cy));
        m_stack->addWidget(pageWindow);
        page->OnInitDialog();
    }
    m_stack->setCurrentWidget(page->GetSafeHwnd());
    m_nActive = index;
    m_window->setWindowTitle(
        QString::fromStdString(m_strCaption.empty() ? page->Template()->caption : m_strCaption));
    page->OnSetActive();
    // As on the original, the new page's first control takes the focus, so
    // typing goes where the user looks. The stack may have moved the focus
    // onto the page already (when it was on the page going away, as after
    // Alt+N); an edit that has it is selected either way, so typing replaces
    // its text however the page was reached.
    QWidget* focus = m_window->focusWidget();
    if (!focus || !page->GetSafeHwnd()->isAncestorOf(focus))
        page->FocusFirstTabStop();
    else
        CDialog::SelectEditText(focus);
    return true;
}

void CPropertySheet::SetWizardButtons(DWORD flags) {
    if (!m_window)
        return;
    m_back->setEnabled(flags & PSWIZB_BACK);
    if (flags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) {
        m_next->hide();
        m_finish->show();
        m_finish->setEnabled(flags & PSWIZB_FINISH);
        m_finish->setDefault(true);
    } else {
        m_finish->hide();
        m_next->show();
        m_next->setEnabled(flags & PSWIZB_NEXT);
        m_next->setDefault(true);
    }
}

LRESULT CPropertySheet::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    (void)wParam;
    if (message == PSM_SETWIZBUTTONS)
        SetWizardButtons(static_cast<DWORD>(lParam));
    return 0;
}

void CPropertySheet::PressButton(int id) {
    CPropertyPage* page = GetActivePage();
    if (!m_window || !page)
        return;
    auto usable = [](QPushButton* b) { return b && b->isEnabled() && !b->isHidden(); };
    switch (id) {
    case ID_WIZNEXT:
    case ID_WIZBACK: {
        if (!usable(id == ID_WIZNEXT ? m_next : m_back))
            return;
        if (!page->OnKillActive())
            return;
        const LRESULT r = id == ID_WIZNEXT ? page->OnWizardNext() : page->OnWizardBack();
        if (r == -1)
            return;
        int target = m_nActive + (id == ID_WIZNEXT ? 1 : -1);
        if (r != 0) {
            target = -1;
            for (int i = 0; i < GetPageCount(); ++i)
                if (m_pages[static_cast<std::size_t>(i)]->TemplateId() == static_cast<int>(r))
                    target = i;
        }
        // Next on the last page has nowhere to go: the wizard stays.
        if (target >= 0 && target < GetPageCount())
            ActivatePage(target);
        return;
    }
    case ID_WIZFINISH:
        if (usable(m_finish) && page->OnWizardFinish())
            EndWizard(ID_WIZFINISH);
        return;
    case win::IDCANCEL:
        if (page->OnQueryCancel())
            EndWizard(win::IDCANCEL);
        return;
    default:
        return;
    }
}

void CPropertySheet::EndWizard(int result) {
    m_nResult = result;
    if (m_window)
        m_window->done(result);
}
