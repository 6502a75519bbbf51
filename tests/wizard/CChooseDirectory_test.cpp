// The Choose Directory dialog over a machine whose drives are temporary
// folders, answered as a person would.
#include "tests/support/ModalDriver.h"
#include "wizard/CChooseDirectory.h"
#include "wizard/CFindDirectory.h"

#include "WizardFixture.h"

#include <QTreeWidget>

namespace {

class CChooseDirectoryTest : public WizardFixture {};

// Types each row into a new dialog. An accepted text closes it with OK; a refused one brings up
// the error box and then the same dialog again with the text still in it.
TEST_F(CChooseDirectoryTest, AcceptsOnlyACompletePath) {
    // The accepted rows have a letter, a colon and a backslash, in either case of letter. "C:"
    // lacks the backslash, "C:Velmora" is relative to the drive's current folder, and
    // "\\server\share" has no drive letter.
    const struct {
        const char* typed;
        bool accepted;
    } table[] = {
        {"C:\\Velmora", true},        {"d:\\", true},     {"C:", false},
        {"C:Velmora", false},         {"Velmora", false}, {"..\\Velmora", false},
        {"\\\\server\\share", false}, {"", false},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.typed);
        CChooseDirectory dlg;
        dlg.m_strDirectory = "C:\\Velmora";
        ModalDriver driver;
        SeenWindow box;
        std::string textAfterRefusal;
        driver.Expect("Choose Directory")
            .Type(CChooseDirectory::IDC_DIRECTORY, row.typed)
            .Press(win::IDOK);
        // All steps are queued before DoModal, which blocks. A refusal needs two more of them, the
        // box and then Cancel, or the dialog would stay open and DoModal would not return.
        if (!row.accepted) {
            driver.Expect("Error").Read(&box).Press("OK");
            driver.Expect("Choose Directory")
                .Do([&](QWidget* w) {
                    textAfterRefusal = Text(w, CChooseDirectory::IDC_DIRECTORY);
                })
                .Press(win::IDCANCEL);
        }
        const int result = dlg.DoModal();
        EXPECT_TRUE(driver.Done()) << driver.Pending();
        if (row.accepted) {
            EXPECT_EQ(result, win::IDOK);
            // The text is delivered as typed: "d:\" keeps its small letter.
            EXPECT_EQ(dlg.m_strDirectory, row.typed);
        } else {
            EXPECT_EQ(result, win::IDCANCEL);
            EXPECT_EQ(box.text, "You must specify a complete path!\n\nDrive:\\path");
            EXPECT_EQ(box.icon, QMessageBox::Critical);
            EXPECT_EQ(textAfterRefusal, row.typed) << "the text stays as typed";
        }
    }
}

TEST_F(CChooseDirectoryTest, BrowseReplacesTheTextOnlyWhenFindDirectoryEndsWithOk) {
    // With Cancel the drive picked in the tree is dropped and "C:\Typed" stays; with OK the field
    // becomes "D:\". Typing first shows that it is the edited text, not the initial "C:\Velmora",
    // that survives.
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        CChooseDirectory dlg;
        dlg.m_strDirectory = "C:\\Velmora";
        std::string after;
        ModalDriver driver;
        driver.Expect("Choose Directory")
            .Type(CChooseDirectory::IDC_DIRECTORY, "C:\\Typed")
            .Press("Browse...");
        driver.Expect("Find Directory")
            .Do([](QWidget* w) {
                auto* tree =
                    qobject_cast<QTreeWidget*>(platform::FindControl(w, CFindDirectory::IDC_TREE));
                // [C:] then [D:]: select the CD drive.
                tree->setCurrentItem(tree->topLevelItem(1));
            })
            .Press(ok ? win::IDOK : win::IDCANCEL);
        // The field is read before OK is pressed, so the test sees the text change in the dialog
        // itself and not only in the member afterwards.
        driver.Expect("Choose Directory")
            .Do([&](QWidget* w) { after = Text(w, CChooseDirectory::IDC_DIRECTORY); })
            .Press(win::IDOK);
        EXPECT_EQ(dlg.DoModal(), win::IDOK);
        EXPECT_EQ(after, ok ? "D:\\" : "C:\\Typed");
        EXPECT_EQ(dlg.m_strDirectory, ok ? "D:\\" : "C:\\Typed");
    }
}

// Find Directory over drives A: (removable, no disk), C: (fixed), D: (the
// CD), E: (fixed), F: (network), G: (RAM), H: (unknown type).

} // namespace
