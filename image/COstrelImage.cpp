/*
 * Looks up and deletes the owned pictures and expands run-length data into a picture's bitmap. A
 * subclass first creates the bitmap, then passes the compressed bytes here, where the decoder's
 * status is reduced to TRUE or FALSE.
 */
#include "image/COstrelImage.h"

#include "image/COstrelDib.h"
#include "platform/formats/RunLength.h"

IMPLEMENT_DYNAMIC(COstrelImage, CObject)

COstrelImage::COstrelImage() = default;

COstrelImage::~COstrelImage() {
    DeleteDibs();
}

COstrelDib* COstrelImage::GetDib(int nIndex) const {
    if (nIndex < 0)
        return nullptr;
    for (const auto& dib : m_listDibs) {
        // Compares, then counts down: for index 2 the tests see 2, 1 and 0, and the third picture
        // is returned.
        if (nIndex-- == 0)
            return dib.get();
    }
    return nullptr;
}

void COstrelImage::DeleteDibs() {
    while (!m_listDibs.empty())
        m_listDibs.pop_front();
}

namespace {

// The target borrows the bitmap's pixel memory, so it must not outlive the picture.
platform::RleTarget TargetOf(const COstrelDib* pDib) {
    if (pDib == nullptr || !pDib->m_hBitmap)
        return {};
    const platform::DibSection& dib = *pDib->m_hBitmap;
    return {dib.Pixels(), dib.Stride(), static_cast<std::size_t>(dib.Rows())};
}

} // namespace

BOOL COstrelImage::DecodeRle8(std::span<const std::uint8_t> bits, COstrelDib* pDib) {
    if (pDib == nullptr || !pDib->m_hBitmap)
        return FALSE;
    return platform::DecodeRle8(bits, TargetOf(pDib)) == platform::RleStatus::Ok;
}

BOOL COstrelImage::DecodeRle4(std::span<const std::uint8_t> bits, COstrelDib* pDib) {
    if (pDib == nullptr || !pDib->m_hBitmap)
        return FALSE;
    return platform::DecodeRle4(bits, TargetOf(pDib)) == platform::RleStatus::Ok;
}
