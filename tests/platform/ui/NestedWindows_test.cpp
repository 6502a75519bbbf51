// Windows opened over a running dialog: message boxes with and without an
// owner, their texts, and where the keyboard focus goes once they close.
#include "platform/ui/CDialog.h"
#include "platform/ui/MessageBox.h"

#include "tests/support/DialogScriptTest.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/Recorders.h"

#include <QApplication>
#include <QCheckBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr const char* kNestedScript = R"({"dialogs": {
  "910": {"caption": "Outer Dialog", "rect": [0, 0, 200, 100], "font": [8, "MS Sans Serif"],
          "style": ["DS_MODALFRAME", "WS_POPUP", "WS_CAPTION", "WS_SYSMENU"],
          "controls": [
    {"id": 101, "kind": "EDITTEXT", "text": "", "rect": [7, 7, 100, 14], "style": ["WS_BORDER", "WS_TABSTOP"]},
    {"id": 102, "kind": "AUTOCHECKBOX", "text": "&Tick", "rect": [7, 30, 60, 10], "style": ["WS_TABSTOP"]},
    {"id": 1, "kind": "DEFPUSHBUTTON", "text": "OK", "rect": [140, 60, 50, 14], "style": ["WS_TABSTOP"]},
    {"id": 2, "kind": "PUSHBUTTON", "text": "Cancel", "rect": [140, 78, 50, 14], "style": ["WS_TABSTOP"]}
  ]},
  "911": {"caption": "Inner Dialog", "rect": [0, 0, 120, 60], "font": [8, "MS Sans Serif"],
          "style": ["DS_MODALFRAME", "WS_POPUP", "WS_CAPTION", "WS_SYSMENU"],
          "controls": [
    {"id": 101, "kind": "EDITTEXT", "text": "", "rect": [7, 7, 100, 14], "style": ["WS_BORDER", "WS_TABSTOP"]},
    {"id": 1, "kind": "DEFPUSHBUTTON", "text": "OK", "rect": [60, 40, 50, 14], "style": ["WS_TABSTOP"]}
  ]}}})";

// A dialog that runs a piece of the test once its modal loop is going.
class ScriptedDialog : public CDialog {
public:
    explicit ScriptedDialog(int id) : CDialog(id) {}
    std::function<void(ScriptedDialog&)> m_whileOpen;

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        if (m_whileOpen)
            QTimer::singleShot(0, GetSafeHwnd(), [this] { m_whileOpen(*this); });
        return TRUE;
    }
};

class NestedWindows : public DialogScriptTest {
protected:
    NestedWindows() : DialogScriptTest(kNestedScript) {}
};

TEST_F(NestedWindows, MessageBoxesKeepTheirOwnerOrHaveNone) {
    // A box without an owner is not tied to the dialog that is open, yet it
    // is the window to answer while the dialog runs.
    ScriptedDialog outer(910);
    MessageBoxAnswerer answerer;
    int results[2] = {};
    outer.m_whileOpen = [&](ScriptedDialog& d) {
        // With the dialog active, as a person would have it.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return QApplication::activeWindow() == d.GetSafeHwnd(); }));
        results[0] = win::MessageBox(nullptr, "No owner", "Error", win::MB_ICONINFORMATION);
        results[1] = win::MessageBox(d.GetSafeHwnd(), "Owned", "Error", win::MB_ICONERROR);
        d.EndDialog(win::IDOK);
    };
    EXPECT_EQ(outer.DoModal(), win::IDOK);
    ASSERT_EQ(answerer.Boxes().size(), 2u);
    EXPECT_EQ(answerer.Boxes()[0].text, "No owner");
    EXPECT_EQ(answerer.Boxes()[0].parent, nullptr);
    EXPECT_EQ(answerer.Boxes()[1].text, "Owned");
    EXPECT_NE(answerer.Boxes()[1].parent, nullptr);
    EXPECT_EQ(results[0], win::IDOK);
    EXPECT_EQ(results[1], win::IDOK);
}

TEST_F(NestedWindows, MessageTextsAreShownAsFormatted) {
    const char* const texts[] = {
        "Failed to find Start Menu folder!\n\n",       // an empty path keeps the blank lines
        "Failed to find Start Menu folder!\n\nC:\\A ", // a path ending in a blank keeps it
        "\n leading\n",
    };
    for (const char* text : texts) {
        ModalDriver driver;
        SeenWindow seen;
        driver.Expect("Error").Read(&seen).Press("OK");
        win::MessageBox(nullptr, text, "Error", win::MB_ICONERROR);
        EXPECT_TRUE(driver.Done()) << driver.Pending();
        EXPECT_EQ(seen.text, text);
    }
}

TEST_F(NestedWindows, TheFocusedControlGetsTheFocusBackWhenANestedWindowCloses) {
    struct Row {
        const char* what;
        std::function<void(QWidget* outer)> open;
    };
    MessageBoxAnswerer answerer;
    const Row rows[] = {
        {"a dialog",
         [](QWidget*) {
             ScriptedDialog inner(911);
             inner.m_whileOpen = [](ScriptedDialog& d) { d.EndDialog(win::IDOK); };
             inner.DoModal();
         }},
        {"a message box without an owner",
         [](QWidget*) { win::MessageBox(nullptr, "Text", "Box", win::MB_ICONERROR); }},
        {"an owned message box",
         [](QWidget* outer) { win::MessageBox(outer, "Text", "Box", win::MB_ICONERROR); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScriptedDialog outer(910);
        bool hadFocus = false;
        bool focusBack = false;
        std::string focusedAfter;
        outer.m_whileOpen = [&](ScriptedDialog& d) {
            QWidget* window = d.GetSafeHwnd();
            // The second control, so the first tab stop would be a wrong guess.
            QWidget* tick = d.GetDlgItem(102);
            EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window; }));
            tick->setFocus(Qt::TabFocusReason);
            hadFocus = QApplication::focusWidget() == tick;
            row.open(window);
            focusBack = QTest::qWaitFor([&] {
                return QApplication::activeWindow() == window &&
                       QApplication::focusWidget() == tick;
            });
            QWidget* focused = QApplication::focusWidget();
            focusedAfter = focused ? focused->metaObject()->className() : "nothing";
            d.EndDialog(win::IDOK);
        };
        EXPECT_EQ(outer.DoModal(), win::IDOK);
        EXPECT_TRUE(hadFocus);
        EXPECT_TRUE(focusBack) << "focus on " << focusedAfter;
    }
}

} // namespace
