// The wizard sheet's navigation rules, with pages of a script of our own.
#include "platform/ui/CPropertyPage.h"
#include "platform/ui/CPropertySheet.h"
#include "platform/ui/DialogControls.h"

#include "tests/support/DialogScriptTest.h"
#include "tests/support/ModalDriver.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

namespace {

// Both pages use control id 100, so each page's exchange has to find its own edit. The captions
// differ, and the tests tell by them which page is showing.
constexpr const char* kSheetScript = R"({"dialogs": {
  "910": {"caption": "First", "rect": [0, 0, 200, 100], "style": ["WS_CHILD"],
          "controls": [{"id": 100, "kind": "EDITTEXT", "rect": [7, 7, 100, 14], "style": ["WS_TABSTOP"]}]},
  "911": {"caption": "Second", "rect": [0, 0, 220, 110], "style": ["WS_CHILD"],
          "controls": [{"id": 100, "kind": "EDITTEXT", "rect": [7, 7, 100, 14], "style": ["WS_TABSTOP"]}]}}})";

// A page that records what the sheet asked of it and answers as told.
class Page : public CPropertyPage {
public:
    Page(int id, DWORD buttons) : CPropertyPage(id), m_buttons(buttons) {}
    std::string m_strText;
    // Sent to the sheet at each activation, so the buttons follow the page that is shown.
    DWORD m_buttons;
    // FALSE makes OnKillActive refuse, which must keep the sheet on this page.
    BOOL m_bLeave = TRUE;
    // What OnWizardNext answers: 0 lets the sheet move on, -1 makes it stay.
    LRESULT m_next = 0;
    BOOL m_bFinish = TRUE;
    // Calls in the order they came, each followed by a blank; the tests compare the whole string,
    // so an extra or missing call fails.
    std::string m_log;

    BOOL OnInitDialog() override {
        m_log += "init ";
        return CPropertyPage::OnInitDialog();
    }
    BOOL OnSetActive() override {
        m_log += "active ";
        GetSheet()->SendMessage(PSM_SETWIZBUTTONS, 0, static_cast<LPARAM>(m_buttons));
        return CPropertyPage::OnSetActive();
    }
    BOOL OnKillActive() override {
        m_log += "kill ";
        // A refusal short-circuits, so the base class is not asked at all in that case.
        return m_bLeave && CPropertyPage::OnKillActive();
    }
    LRESULT OnWizardNext() override { return m_next; }
    BOOL OnWizardFinish() override {
        m_log += "finish ";
        return m_bFinish;
    }

protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, 100, m_strText); }
};

class CPropertySheetTest : public DialogScriptTest {
protected:
    CPropertySheetTest() : DialogScriptTest(kSheetScript) {}

    // The pages belong to the caller and are handed over by address, so their logs can still be
    // read after the sheet, a local here, has gone. Wizard mode is set before DoModal.
    int Run(Page& a, Page& b) {
        CPropertySheet sheet;
        sheet.AddPage(&a);
        sheet.AddPage(&b);
        sheet.SetWizardMode();
        return sheet.DoModal();
    }
};

TEST_F(CPropertySheetTest, PagesAreMadeOnceAndTheTitleFollowsThePage) {
    Page a(910, PSWIZB_NEXT), b(911, PSWIZB_BACK | PSWIZB_FINISH);
    ModalDriver driver;
    driver.Expect("First").Press(ID_WIZNEXT);
    driver.Expect("Second").Press(ID_WIZBACK);
    driver.Expect("First").Press(ID_WIZNEXT);
    driver.Expect("Second").Press(ID_WIZFINISH);
    EXPECT_EQ(Run(a, b), ID_WIZFINISH);
    EXPECT_TRUE(driver.Done()) << driver.Pending();
    // Next, Back and Next again: the page is activated twice and left twice, but "init" appears
    // once because its window is kept between visits.
    EXPECT_EQ(a.m_log, "init active kill active kill ");
    EXPECT_EQ(b.m_log, "init active kill active finish ");
    EXPECT_EQ(a.GetSafeHwnd(), nullptr) << "the pages' windows go with the sheet";
}

TEST_F(CPropertySheetTest, APageThatRefusesToBeLeftOrToFinishKeepsTheWizardWhereItIs) {
    Page a(910, PSWIZB_NEXT), b(911, PSWIZB_BACK | PSWIZB_FINISH);
    // Three presses of Next meet three answers: a refusal from OnKillActive, then -1 from
    // OnWizardNext, then leave to go. The fields are changed from within the driver's steps, while
    // the sheet is running.
    a.m_bLeave = FALSE;
    b.m_bFinish = FALSE;
    ModalDriver driver;
    driver.Expect("First").Press(ID_WIZNEXT);
    // Still on the first page (its caption): the refusal held.
    driver.Expect("First")
        .Do([&](QWidget*) {
            a.m_bLeave = TRUE;
            a.m_next = -1; // OnWizardNext says stay
        })
        .Press(ID_WIZNEXT);
    driver.Expect("First").Do([&](QWidget*) { a.m_next = 0; }).Press(ID_WIZNEXT);
    driver.Expect("Second").Press(ID_WIZFINISH);
    driver.Expect("Second").Press(win::IDCANCEL);
    EXPECT_EQ(Run(a, b), win::IDCANCEL);
    EXPECT_TRUE(driver.Done()) << driver.Pending();
    // The refused finish leaves the page active, with no second "init" or "active", and Cancel
    // closes the sheet without a "kill".
    EXPECT_EQ(b.m_log, "init active finish ");
}

TEST_F(CPropertySheetTest, ButtonsFollowTheWizardBits) {
    struct Row {
        DWORD bits;
        // The names without Shown are the enabled state. Back has no such partner, since the rows
        // expect it to be greyed but never ask whether it is hidden.
        bool back, next, nextShown, finish, finishShown;
    } rows[] = {
        {PSWIZB_NEXT, false, true, true, false, false},
        {PSWIZB_BACK | PSWIZB_NEXT, true, true, true, false, false},
        {PSWIZB_BACK | PSWIZB_FINISH, true, false, false, true, true},
        {PSWIZB_DISABLEDFINISH, false, false, false, false, true},
        {0, false, false, true, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bits);
        Page a(910, row.bits), b(911, 0);
        ModalDriver driver;
        driver.Expect("First")
            .Do([&](QWidget* w) {
                auto button = [w](int id) {
                    return qobject_cast<QAbstractButton*>(platform::FindControl(w, id));
                };
                EXPECT_EQ(button(ID_WIZBACK)->isEnabled(), row.back);
                // Next and Finish trade places: with a finish bit set Next is hidden, and without
                // one Finish is. For PSWIZB_DISABLEDFINISH, Finish is shown but greyed.
                EXPECT_EQ(!button(ID_WIZNEXT)->isHidden(), row.nextShown);
                // The enabled state is compared only for a button that is shown; on a hidden one
                // it makes no difference to the user.
                if (row.nextShown) {
                    EXPECT_EQ(button(ID_WIZNEXT)->isEnabled(), row.next);
                }
                EXPECT_EQ(!button(ID_WIZFINISH)->isHidden(), row.finishShown);
                if (row.finishShown) {
                    EXPECT_EQ(button(ID_WIZFINISH)->isEnabled(), row.finish);
                }
            })
            .Press(win::IDCANCEL);
        EXPECT_EQ(Run(a, b), win::IDCANCEL);
    }
}

} // namespace
