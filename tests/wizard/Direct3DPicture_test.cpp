// The Direct3D page shows the picture its template names (bitmap 147) in
// the sunken frame at its left, the frame fitted to the picture.
#include "platform/formats/Resources.h"
#include "platform/ui/CPropertySheet.h"
#include "tests/support/ModalDriver.h"
#include "wizard/CDirect3D.h"
#include "wizard/WizardSheet.h"

#include "WizardFixture.h"

#include <QLabel>

namespace {

class Direct3DPicture : public WizardFixture {};

// Loads the bitmap straight from the resources and compares it pixel by pixel with what the page
// draws.
TEST_F(Direct3DPicture, ThePagesPictureFillsItsSunkenFrame) {
    const auto bytes = platform::FindResource("BITMAP", "#147");
    ASSERT_TRUE(bytes);
    // Both images are brought to the same format, since QImages of different formats do not
    // compare equal.
    const QImage expected = QImage::fromData(bytes->data(), static_cast<int>(bytes->size()), "BMP")
                                .convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(expected.isNull());

    CDirect3D page;
    page.m_strMessage = "DirectX 3 is not installed.";
    page.m_dwWizButtons = PSWIZB_BACK | PSWIZB_FINISH;
    QImage shown;
    QRect frame, picture, message;
    ModalDriver driver;
    driver.Expect("Direct3D")
        .Do([&](QWidget* w) {
            // The picture's label is found by its having a pixmap, not by an id; text labels have
            // none.
            for (auto* label : w->findChildren<QLabel*>())
                if (!label->pixmap().isNull()) {
                    // Only the inside of the frame is grabbed. With the edge included, the image
                    // would be two pixels larger each way and could not match.
                    shown = label->grab(label->contentsRect())
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32);
                    frame = label->geometry();
                    picture = label->contentsRect();
                }
            message = platform::FindControl(w, CDirect3D::IDC_MESSAGE)->geometry();
        })
        .Press(win::IDCANCEL);
    CPropertySheet sheet;
    // The global must point at the sheet while its page runs and is cleared before the sheet is
    // destroyed.
    g_pWizardSheet = &sheet;
    sheet.AddPage(&page);
    sheet.SetWizardMode();
    sheet.DoModal();
    g_pWizardSheet = nullptr;

    EXPECT_EQ(shown, expected) << "the picture, whole and unscaled";
    // A one-pixel sunken edge round it, left of the message.
    EXPECT_EQ(frame.size(), expected.size() + QSize(2, 2));
    // In the label's own coordinates the picture starts one pixel in, just past the edge.
    EXPECT_EQ(picture.topLeft(), QPoint(1, 1));
    EXPECT_LT(frame.right(), message.left());
}

} // namespace
