// The Uninstall? question keeps "&Yes" marked as the default button while
// the focus is on the AppWizard box, however the box was ticked: Return
// still answers Yes, and the user can see so.
#include "platform/registry/Registry.h"
#include "platform/ui/DialogControls.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/TempMachine.h"
#include "tests/support/WaitUntil.h"
#include "uninstall/CUninstall.h"

#include <QApplication>
#include <QCheckBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The left edge of a button's outer ring: the default border when it is
// drawn, the dialog's background when it is not.
bool HasDefaultBorder(QWidget* button) {
    const QImage image = button->grab().toImage();
    return image.pixelColor(0, image.height() / 2) == button->palette().color(QPalette::Shadow);
}

TEST(DefaultButton, YesKeepsItsDefaultBorderOnceTheAppWizardBoxIsTicked) {
    TempMachine machine;
    win::HKEY key; // Developer Studio is there, so the box can be ticked
    ASSERT_EQ(win::RegCreateKey(win::HKEY_CURRENT_USER,
                                "Software\\Microsoft\\DevStudio\\5.0\\Directories", key),
              win::ERROR_SUCCESS);
    for (const bool byMouse : {true, false}) {
        SCOPED_TRACE(byMouse ? "ticked with the mouse" : "ticked with Alt+A");
        bool ticked = false, border = false;
        ModalDriver driver;
        driver.Expect("Uninstall?").Do([&](QWidget* w) {
            w->activateWindow();
            ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == w; }));
            QWidget* yes = platform::FindControl(w, win::IDOK);
            auto* box =
                qobject_cast<QCheckBox*>(platform::FindControl(w, CUninstall::IDC_APPWIZARD));
            ASSERT_TRUE(yes->hasFocus() && HasDefaultBorder(yes));
            if (byMouse)
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
            else
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
            ticked = WaitUntil([&] { return box->isChecked(); });
            border = HasDefaultBorder(yes);
        });
        // Return answers: the question's default, Yes.
        driver.Expect("Uninstall?").Do([](QWidget* w) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w,
                            Qt::Key_Return);
        });
        CUninstall confirm;
        EXPECT_EQ(confirm.DoModal(), win::IDOK);
        EXPECT_TRUE(ticked);
        EXPECT_TRUE(border);
        EXPECT_TRUE(confirm.m_bAppWizard);
    }
}

} // namespace
