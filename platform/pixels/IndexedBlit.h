#pragma once

#include <QImage>
#include <QPoint>

class QPainter;

namespace platform {

// Draws an 8-bit picture with its top-left corner at `at` straight into the
// pixels of the 32-bit image the painter paints on, one colour-table look-up
// a pixel. Qt would first convert the whole picture into a 32-bit copy and
// then blit that copy (through a flip for a bottom-up picture): for a
// window-sized picture that is a window's worth of fresh memory, and most
// of the cost of showing it. `bottomUp` says the picture's last row comes
// first in its memory, as in a bottom-up bitmap.
//
// Only where the result is the same as Qt's: a painter that at most moves
// what it draws, with full opacity and the plain source-over composition,
// on an RGB32 or ARGB32 image, and a picture whose 256 colours are
// all opaque. Anything else returns false having drawn nothing, and the
// caller draws the usual way. The painter's clip holds.
bool DrawIndexedDirectly(QPainter& painter, const QImage& picture, QPoint at, bool bottomUp);

} // namespace platform
