// A destination too long for the destination page's line is shortened in its
// middle, keeping the drive and the folder it ends in; the page's members
// keep the whole path.
#include "platform/ui/CPropertySheet.h"
#include "platform/ui/PathEllipsisLabel.h"
#include "tests/support/ModalDriver.h"
#include "wizard/CLocation.h"
#include "wizard/WizardSheet.h"

#include "WizardFixture.h"

namespace {

class DestinationPath : public WizardFixture {};

// Shows the page once with a path that fits and once with one that does not. The control's text
// must be the whole path both times; only what is drawn may be shortened.
TEST_F(DestinationPath, ALongDirectoryEndsInAnEllipsisBeforeItsLastFolder) {
    const std::string shortPath = "C:\\Velmora";
    const std::string longPath =
        "C:\\Program Files\\Velmora Companion CD-ROM\\Demos\\Direct3D\\Retained Mode Samples";
    for (const std::string& directory : {shortPath, longPath}) {
        SCOPED_TRACE(directory);
        CLocation location;
        location.m_strDirectory = directory;
        location.m_dwWizButtons = PSWIZB_NEXT;
        std::string text;
        QString shown;
        int room = 0, used = 0;
        ModalDriver driver;
        driver.Expect("Destination Directory")
            .Do([&](QWidget* w) {
                // The cast gives null if the control is of another class; ShownText exists only on
                // this one.
                auto* label = dynamic_cast<platform::PathEllipsisLabel*>(
                    platform::FindControl(w, CLocation::IDC_DIRECTORY));
                ASSERT_NE(label, nullptr);
                text = Text(w, CLocation::IDC_DIRECTORY);
                shown = label->ShownText();
                room = label->contentsRect().width();
                // Measured in the label's own font, so that the width can be compared with the
                // room inside the label.
                used = label->fontMetrics().horizontalAdvance(shown);
            })
            .Press(win::IDCANCEL);
        CPropertySheet sheet;
        // Set before the sheet runs and cleared after it, because the sheet is a local that goes
        // away with each pass.
        g_pWizardSheet = &sheet;
        sheet.AddPage(&location);
        sheet.SetWizardMode();
        sheet.DoModal();
        g_pWizardSheet = nullptr;
        EXPECT_EQ(text, directory);
        EXPECT_LE(used, room);
        if (directory == shortPath) {
            EXPECT_EQ(shown.toStdString(), shortPath);
        } else {
            // The start and the last folder survive and the dots replace what lies between, here
            // at least "Direct3D".
            EXPECT_TRUE(shown.startsWith("C:\\Program Files\\")) << shown.toStdString();
            EXPECT_TRUE(shown.endsWith("...\\Retained Mode Samples")) << shown.toStdString();
        }
    }
}

} // namespace
