// Any bytes at all, read as BMP data: the reader must answer with a text or
// a picture, never touch memory outside the data and the pixel array. Small
// pictures are also drawn and quantized, which walks every pixel format.

#include "image/COstrelDib.h"
#include "image/COstrelImageBmp.h"
#include "platform/files/File.h"
#include "platform/pixels/Display.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CMemFile file(data, size);
    COstrelImageBmp image;
    // Palettes are built for small pictures only (below), so a header that
    // asks for a huge picture costs an allocation, not a walk over it.
    platform::SetDisplayUsesPalette(false);
    if (!image.ReadBmp(&file)) {
        if (image.m_strError.empty())
            std::abort();
        return 0;
    }
    COstrelDib* dib = image.GetDib(0);
    if (dib == nullptr || !dib->m_hBitmap || image.GetDib(1) != nullptr)
        std::abort();
    const platform::DibSection& section = *dib->m_hBitmap;
    if (static_cast<std::int64_t>(section.Width()) * section.Rows() <= 64 * 64) {
        QImage canvas(32, 32, QImage::Format_RGB32);
        QPainter painter(&canvas);
        dib->Draw(painter, -3, 2);
        platform::SetDisplayUsesPalette(true);
        dib->SetPalette(COstrelDib::paletteFromImage);
        dib->Draw(painter, 5, -1);
        painter.end();
        dib->BuildOptimizedPalette(1 + size % 236);
    }
    return 0;
}
