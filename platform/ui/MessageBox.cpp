#include "platform/ui/MessageBox.h"

#include "platform/ui/FocusRestorer.h"
#include "platform/ui/MessageBoxWindow.h"
#include "platform/ui/ModalLoop.h"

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

} // namespace

int MessageBox(QWidget* owner, std::string_view text, std::string_view caption, UINT flags) {
    platform::FocusRestorer restoreFocus(owner);
    // The text as the caller formatted it: blank lines and a trailing blank
    // are part of it. A box without an owner is a window of its own, tied
    // to no dialog, yet application-modal, so it stays the one to answer
    // while a dialog runs beneath it.
    platform::MessageBoxWindow box(
        IconFor(flags), QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())),
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), owner);
    box.setWindowModality(Qt::ApplicationModal);
    platform::RunModalLoop(box);
    return IDOK;
}

} // namespace win
