#pragma once

#include "platform/base/Object.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <list>
#include <memory>
#include <span>
#include <string>

class COstrelDib;

// A container of pictures read from one source. Loading is left to a
// subclass per file format; the container keeps the pictures in order, owns
// them, and keeps the text of the last failure for the caller to show (it
// never shows anything itself).
class COstrelImage : public CObject {
    DECLARE_DYNAMIC(COstrelImage)
public:
    using ProgressCallback = void (*)(int nStep, int nSteps);

    COstrelImage();
    ~COstrelImage() override;
    COstrelImage(const COstrelImage&) = delete;
    COstrelImage& operator=(const COstrelImage&) = delete;

    virtual BOOL LoadFromFile(const char* lpszPathName) = 0;
    virtual BOOL LoadFromResource(UINT nIDResource) = 0;
    virtual BOOL LoadFromResource(const char* lpszResourceName) = 0;
    virtual BOOL Reserved1(DWORD dwReserved) = 0;
    virtual void Reserved2(DWORD dwReserved) = 0;

    // The picture at a 0-based position; null past the end or for a negative
    // index. The pointer is valid until the image is reloaded or destroyed.
    COstrelDib* GetDib(int nIndex) const;
    // Deletes every picture, the first one first.
    void DeleteDibs();

    ProgressCallback m_pfnProgress = nullptr;
    std::string m_strError;  // the last failure or warning; a success keeps it
    std::string m_strSource; // the file last opened, or "From Resources"

protected:
    // Expand run-length pixel data into a picture made for it. FALSE when
    // the data run out, overrun the picture or use a position jump.
    BOOL DecodeRle8(std::span<const std::uint8_t> bits, COstrelDib* pDib);
    BOOL DecodeRle4(std::span<const std::uint8_t> bits, COstrelDib* pDib);

    std::list<std::unique_ptr<COstrelDib>> m_listDibs;
};
