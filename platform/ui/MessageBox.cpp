#include "platform/ui/MessageBox.h"

#include "platform/ui/FocusRestorer.h"
#include "platform/ui/MessageBoxWindow.h"
#include "platform/ui/ModalLoop.h"
#include "platform/ui/WindowPlacement.h"

#include <QApplication>

namespace win {

namespace {

QMessageBox::Icon IconFor(UINT flags) {
    switch (flags & MB_ICONMASK) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

int ShowMessageBox(QWidget* owner, std::string_view text, std::string_view details,
                   std::string_view caption, UINT flags) {
    platform::FocusRestorer restoreFocus(owner);
    // The text as the caller formatted it: blank lines and a trailing blank
    // are part of it. A box without an owner is a window of its own, tied
    // to no dialog, yet application-modal, so it stays the one to answer
    // while a dialog runs beneath it.
    platform::MessageBoxWindow box(IconFor(flags), FromUtf8(caption), FromUtf8(text), owner);
    if (!details.empty())
        box.SetDetails(FromUtf8(details));
    // Still a box of the program's, with its icon and its one task bar entry.
    platform::KeepWithOwner(&box, owner);
    box.setWindowModality(Qt::ApplicationModal);
    platform::RunModalLoop(box);
    return IDOK;
}

} // namespace

int MessageBox(QWidget* owner, std::string_view text, std::string_view caption, UINT flags) {
    return ShowMessageBox(owner, text, {}, caption, flags);
}

} // namespace win

namespace platform {

int MessageBoxWithDetails(QWidget* owner, std::string_view text, std::string_view details,
                          std::string_view caption, UINT flags) {
    return win::ShowMessageBox(owner, text, details, caption, flags);
}

} // namespace platform
