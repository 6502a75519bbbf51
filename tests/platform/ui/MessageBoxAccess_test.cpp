// What a message box gives assistive technology and the window manager: its
// text as a showing label and as its description, details that can be shown
// and read whole, and the program's icon and owner.
#include "platform/ui/FrameWnd.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageBoxWindow.h"
#include "platform/ui/WrappedText.h"

#include "tests/support/ModalDriver.h"
#include "tests/support/WaitUntil.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPixmap>
#include <QTextEdit>
#include <QWindow>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The showing objects below `parent` that carry text, as a screen reader
// walks them: (role, name).
void ShowingTexts(QAccessibleInterface* parent, std::vector<std::pair<int, QString>>& out) {
    for (int i = 0; i < parent->childCount(); ++i) {
        QAccessibleInterface* child = parent->child(i);
        // An invisible object is passed over together with everything below it, so text inside a
        // hidden part cannot satisfy a caller's search.
        if (!child || child->state().invisible)
            continue;
        // The parent goes in before its children, and an object with an empty name goes in too;
        // the caller looks for one exact pair, so extra entries do no harm.
        out.emplace_back(child->role(), child->text(QAccessible::Name));
        ShowingTexts(child, out);
    }
}

TEST(MessageBoxAccess, TheTextIsAShowingLabelAndTheBoxsDescriptionWrappedOrNot) {
    // A run of 235 characters without a blank, so nothing in it offers a break between words.
    // Whatever is done to fit it must not reach the description or the label's name.
    const std::string longName = "C:\\Velmora\\src\\" + std::string(220, 'n');
    for (const std::string& text : {std::string("No installation detected!"),
                                    "These files stay:\n\n" + longName + "\n\nThe rest went."}) {
        SCOPED_TRACE(text.substr(0, 40));
        const QString expected = QString::fromStdString(text);
        ModalDriver driver;
        // The script has to be ready before win::MessageBox is called below, because that call
        // returns only when the box has been closed.
        driver.Expect("Error")
            .Do([&](QWidget* w) {
                QAccessibleInterface* box = QAccessible::queryAccessibleInterface(w);
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->text(QAccessible::Description), expected);
                std::vector<std::pair<int, QString>> texts;
                ShowingTexts(box, texts);
                // Role and name must match in the same object, so the description checked above
                // cannot stand in for a missing label.
                EXPECT_NE(std::find(texts.begin(), texts.end(),
                                    std::pair<int, QString>(QAccessible::StaticText, expected)),
                          texts.end())
                    << "no showing static text with the box's text";
                // The box's text is still what it was given, for its callers.
                EXPECT_EQ(static_cast<QMessageBox*>(w)->text(), expected);
            })
            .Press("OK");
        win::MessageBox(nullptr, text, "Error", win::MB_OK | win::MB_ICONERROR);
        // The checks above run only if the box appeared; without this line a box that never opened
        // would let the test pass.
        EXPECT_TRUE(driver.Done());
    }
}

TEST(MessageBoxAccess, DetailsHoldEveryLineAndShowWholeForTheEyeAndTheScreenReader) {
    QString details;
    for (int i = 1; i <= 40; ++i)
        details += QString("C:\\Velmora\\bin\\kept file %1.txt\n").arg(i);
    // Each line was added with a newline; dropping the last one leaves 39 breaks for 40 lines, the
    // exact text toPlainText() is compared with.
    details.chop(1);
    ModalDriver driver;
    driver.Expect("Message")
        .Do([&](QWidget* w) {
            auto* box = static_cast<platform::MessageBoxWindow*>(w);
            EXPECT_EQ(box->text(), "Ten names and 30 more.");
            // The text keeps its place beside the icon, whole on its line.
            platform::WrappedText* text = box->TextView();
            ASSERT_NE(text, nullptr);
            EXPECT_TRUE(text->isVisible());
            // indexOf() gives -1 for a widget the layout does not hold, so zero or more means the
            // text is placed by the box's own layout.
            EXPECT_GE(box->layout()->indexOf(text), 0);
            EXPECT_EQ(text->Lines(), QStringList{"Ten names and 30 more."});
            QLabel* icon = nullptr;
            for (QLabel* label : box->findChildren<QLabel*>())
                if (!label->pixmap().isNull())
                    icon = label;
            ASSERT_NE(icon, nullptr);
            EXPECT_FALSE(text->geometry().intersects(icon->geometry()));
            QTextEdit* view = box->DetailsView();
            ASSERT_NE(view, nullptr);
            EXPECT_FALSE(view->isVisible()) << "the details wait for their button";
            QAbstractButton* show = nullptr;
            for (QAbstractButton* b : box->buttons())
                if (box->buttonRole(b) == QMessageBox::ActionRole)
                    show = b;
            ASSERT_NE(show, nullptr);
            EXPECT_TRUE(show->text().contains("Details")) << show->text().toStdString();
            show->click();
            ASSERT_TRUE(WaitUntil([&] { return view->isVisible(); }));
            EXPECT_TRUE(view->isReadOnly());
            EXPECT_EQ(view->toPlainText(), details);
            EXPECT_TRUE(box->rect().contains(view->geometry()));
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(view);
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->text(QAccessible::Name), "Details");
            EXPECT_FALSE(a->state().invisible);
            ASSERT_NE(a->textInterface(), nullptr);
            // The name stays the one short word; the content is read through the text interface
            // over its full length, so a cut-off text would miss some of the 40 names.
            const QString read = a->textInterface()->text(0, a->textInterface()->characterCount());
            for (int i = 1; i <= 40; ++i)
                EXPECT_TRUE(read.contains(QString("kept file %1.txt").arg(i))) << i;
        })
        .Press("OK");
    platform::MessageBoxWithDetails(nullptr, "Ten names and 30 more.", details.toStdString(),
                                    "Message", win::MB_OK | win::MB_ICONINFORMATION);
    EXPECT_TRUE(driver.Done());
}

class IconFrame : public CFrameWnd {};

TEST(MessageBoxAccess, ABoxWithoutAnOwnerHasTheProgramsIconAndStaysWithItsWindow) {
    QPixmap picture(32, 32);
    picture.fill(Qt::darkCyan);
    // The window class gets the icon's address, not the icon, so the object is static and outlives
    // this test's frame and box.
    static const QIcon icon(picture);
    auto* frame = new IconFrame;
    ASSERT_TRUE(frame->Create(AfxRegisterWndClass(0, win::IDC_ARROW, 0, &icon), "Frame",
                              win::WS_POPUP, win::RECT{0, 0, 200, 100}));
    frame->ShowWindow(win::SW_SHOW);
    // The box is given no owner, so the frame must already be the active window when it opens for
    // a link to it to be expected.
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == frame; }));
    ModalDriver driver;
    driver.Expect("Error")
        .Do([&](QWidget* w) {
            // QIcon has no equality operator; copies of one icon share a cache key, so equal keys
            // mean the same icon and not a lookalike.
            EXPECT_EQ(w->windowIcon().cacheKey(), icon.cacheKey());
            ASSERT_NE(w->windowHandle(), nullptr);
            // The transient parent belongs to the native window and is what the window manager
            // goes by, apart from the widget's parent.
            EXPECT_EQ(w->windowHandle()->transientParent(), frame->windowHandle());
        })
        .Press("OK");
    win::MessageBox(nullptr, "Failed.", "Error", win::MB_OK | win::MB_ICONERROR);
    EXPECT_TRUE(driver.Done());
    frame->DestroyWindow();
}

} // namespace
