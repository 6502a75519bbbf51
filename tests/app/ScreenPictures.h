#pragma once

#include "platform/formats/Resources.h"

#include <QGuiApplication>
#include <QImage>
#include <QPoint>
#include <QScreen>
#include <QWidget>

#include <ostream>

// Failures name the picture's size instead of dumping its bytes.
inline void PrintTo(const QImage& image, std::ostream* os) {
    *os << "QImage " << image.width() << "x" << image.height();
}

// The main window's border, around its client area.
inline constexpr int kFrame = 5;

// The pictures as the resources hold them, decoded by Qt, so the window's
// pixels are checked against an independent reading of the same files.
inline QImage ResourcePicture(const char* name) {
    const auto bytes = platform::FindResource("DIBBMP", name);
    if (!bytes)
        return {};
    return QImage::fromData(bytes->data(), static_cast<int>(bytes->size()), "BMP")
        .convertToFormat(QImage::Format_RGB32);
}

// The client area as the screen shows it.
inline QImage Screen(QWidget* w) {
    return QGuiApplication::primaryScreen()
        ->grabWindow(w->winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32)
        .copy(kFrame, kFrame, 630, 470);
}

// A point of the client area, as the screen has it.
inline QPoint At(int x, int y) {
    return QPoint(x + kFrame, y + kFrame);
}
