// The test driver against the modal windows of the framework: it answers a
// window only once the window opened before it has returned to its caller,
// even when one of its own polls runs late, as it does on a loaded machine.
#include "platform/ui/CDialog.h"
#include "platform/ui/CPropertyPage.h"
#include "platform/ui/CPropertySheet.h"
#include "platform/ui/DialogControls.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalLoop.h"
#include "platform/ui/Shell.h"

#include "tests/support/DialogScriptTest.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/TempMachine.h"

#include <QLineEdit>

#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

namespace {

constexpr const char* kModalScript = R"({"dialogs": {
  "920": {"caption": "Outer", "rect": [0, 0, 200, 100], "font": [8, "MS Sans Serif"],
          "style": ["DS_MODALFRAME", "WS_POPUP", "WS_CAPTION", "WS_SYSMENU"],
          "controls": [
    {"id": 101, "kind": "EDITTEXT", "text": "", "rect": [7, 20, 100, 14], "style": ["WS_BORDER", "WS_TABSTOP"]},
    {"id": 103, "kind": "PUSHBUTTON", "text": "&Open", "rect": [140, 42, 50, 14], "style": ["WS_TABSTOP"]},
    {"id": 1, "kind": "DEFPUSHBUTTON", "text": "OK", "rect": [140, 60, 50, 14], "style": ["WS_TABSTOP"]},
    {"id": 2, "kind": "PUSHBUTTON", "text": "Cancel", "rect": [140, 78, 50, 14], "style": ["WS_TABSTOP"]}]},
  "921": {"caption": "Inner", "rect": [0, 0, 120, 60], "font": [8, "MS Sans Serif"],
          "style": ["DS_MODALFRAME", "WS_POPUP", "WS_CAPTION", "WS_SYSMENU"],
          "controls": [
    {"id": 1, "kind": "DEFPUSHBUTTON", "text": "OK", "rect": [60, 40, 50, 14], "style": ["WS_TABSTOP"]}]},
  "922": {"caption": "Inner Sheet", "rect": [0, 0, 150, 60], "style": ["WS_CHILD"],
          "controls": [{"id": 100, "kind": "EDITTEXT", "rect": [7, 7, 100, 14], "style": ["WS_TABSTOP"]}]}}})";

// A dialog whose Open button runs another modal window and, once that has
// returned, writes into its own edit: the caller's code after DoModal.
class OuterDialog : public CDialog {
public:
    explicit OuterDialog(std::function<void()> runInner) : CDialog(920) {
        OnClicked(103, [this, runInner] {
            runInner();
            platform::SetControlText(GetDlgItem(101), "written after the inner window");
        });
    }
};

class ModalDriverTest : public DialogScriptTest {
protected:
    ModalDriverTest() : DialogScriptTest(kModalScript) {}
    TempMachine machine;
};

// The step that closes the inner window takes longer than the driver's poll
// interval, as a preempted test does: the next poll then falls due in the
// same pass of the event loop as the click, after the inner window hid but
// before its loop returned to the outer dialog's handler.
TEST_F(ModalDriverTest, ALatePollWaitsForTheInnerWindowsCallerBeforeAnsweringTheOuter) {
    struct Case {
        const char* kind;
        const char* caption;
        const char* closeButton;
        std::function<void()> run;
    } cases[] = {
        {"dialog", "Inner", "OK", [] { CDialog(921).DoModal(); }},
        {"message box", "Note", "OK",
         [] { win::MessageBox(nullptr, "Something to say", "Note", win::MB_OK); }},
        {"folder browser", "Browse for Folder", "Cancel",
         [] { win::BrowseForFolder(nullptr, "C:\\", "Pick one"); }},
        {"wizard", "Inner Sheet", "Cancel",
         [] {
             CPropertyPage page(922);
             CPropertySheet sheet;
             sheet.AddPage(&page);
             sheet.SetWizardMode();
             sheet.DoModal();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        OuterDialog outer(c.run);
        std::string seen;
        ModalDriver driver;
        driver.Expect("Outer").Press("Open");
        driver.Expect(c.caption)
            .Do([](QWidget*) {
                std::this_thread::sleep_for(std::chrono::milliseconds(3 * ModalDriver::kPollMs));
            })
            .Press(c.closeButton);
        driver.Expect("Outer")
            .Do([&](QWidget* w) {
                seen =
                    qobject_cast<QLineEdit*>(platform::FindControl(w, 101))->text().toStdString();
            })
            .Press("OK");
        EXPECT_EQ(outer.DoModal(), win::IDOK);
        EXPECT_TRUE(driver.Done()) << driver.Pending();
        EXPECT_EQ(seen, "written after the inner window");
        EXPECT_TRUE(platform::RunningModalLoops().empty());
    }
}

} // namespace
