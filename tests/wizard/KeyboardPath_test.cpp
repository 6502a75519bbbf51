// The wizard as a person without a mouse goes through it: whichever way the
// Start Menu folder page is reached, its edit has the focus with the name
// selected, so typing replaces the name.
#include "platform/ui/CPropertySheet.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/WaitUntil.h"
#include "wizard/CLocation.h"
#include "wizard/CProgramGroup.h"
#include "wizard/WizardSheet.h"

#include "WizardFixture.h"

#include <QApplication>
#include <QTest>

namespace {

// Adds nothing to the base fixture, whose SetUp has already put the CD in D: and emptied the
// drives from E: to Z:.
class KeyboardPath : public WizardFixture {};

TEST_F(KeyboardPath, TheFolderNameIsSelectedHoweverTheFolderPageIsReached) {
    // Ten billion free bytes against an install size of 3000 keep the result independent of the
    // host's disk.
    platform::OverrideDiskFreeBytes('C', 10'000'000'000LL);
    enum class Way { AltN, TabThenReturn, Mouse };
    const std::pair<Way, const char*> ways[] = {
        {Way::AltN, "Alt+N"}, {Way::TabThenReturn, "Tab to Next, Return"}, {Way::Mouse, "mouse"}};
    for (const auto& [way, name] : ways) {
        SCOPED_TRACE(name);
        CLocation location;
        location.m_strDirectory = "C:\\Velmora";
        location.m_dwWizButtons = PSWIZB_NEXT;
        CProgramGroup group;
        group.m_strFolderName = "Velmora";
        group.m_dwWizButtons = PSWIZB_BACK | PSWIZB_FINISH;
        QString selected;
        ModalDriver driver;
        // The driver's steps are laid down before DoModal, which blocks until the sheet closes.
        // The init-capture copies way, because a structured binding can't portably be captured by
        // reference in a lambda.
        driver.Expect("Destination Directory").Do([&, way = way](QWidget* w) {
            w->activateWindow();
            // Activation can arrive later than the call, and focusWidget() may stay null until the
            // window is active.
            ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == w; }));
            QAbstractButton* next = Button(w, ID_WIZNEXT);
            switch (way) {
            case Way::AltN:
                // The key goes to whichever widget has the focus, not to Next, so the mnemonic
                // itself has to find the button.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::AltModifier);
                break;
            case Way::TabThenReturn:
                // Ten tabs at most: if the tab order misses Next, the assertion below fails
                // instead of the loop running for ever.
                for (int tabs = 0; tabs < 10 && QApplication::focusWidget() != next; ++tabs)
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                ASSERT_EQ(QApplication::focusWidget(), next);
                QTest::keyClick(next, Qt::Key_Return);
                break;
            case Way::Mouse:
                QTest::mouseClick(next, Qt::LeftButton);
                break;
            }
        });
        driver.Expect("Start Menu Folder")
            .Do([&](QWidget* w) {
                auto* edit = qobject_cast<QLineEdit*>(
                    platform::FindControl(w, CProgramGroup::IDC_FOLDER_NAME));
                ASSERT_EQ(QApplication::focusWidget(), edit);
                // Read before typing, since the first typed letter replaces the selection.
                selected = edit->selectedText();
                QTest::keyClicks(edit, "My Demos");
            })
            .Press(ID_WIZFINISH);
        CPropertySheet sheet;
        // The global points at a sheet local to this pass, so it's cleared again before the sheet
        // is destroyed.
        g_pWizardSheet = &sheet;
        sheet.AddPage(&location);
        sheet.AddPage(&group);
        sheet.SetWizardMode();
        EXPECT_EQ(sheet.DoModal(), ID_WIZFINISH);
        g_pWizardSheet = nullptr;
        EXPECT_TRUE(driver.Done()) << driver.Pending();
        EXPECT_EQ(selected, "Velmora");
        EXPECT_EQ(group.m_strFolderName, "My Demos");
    }
}

} // namespace
