#pragma once

#include "image/COstrelImage.h"
#include "platform/pixels/DibSection.h"

class CFile;

// Pictures read from BMP data: a file, or a "DIBBMP" resource of the
// program. A successful load leaves exactly one picture.
class COstrelImageBmp : public COstrelImage {
    DECLARE_DYNAMIC(COstrelImageBmp)
public:
    COstrelImageBmp();
    ~COstrelImageBmp() override;

    // A file named by its Windows path.
    BOOL LoadFromFile(const char* lpszPathName) override;
    // A "DIBBMP" resource by number (its low 16 bits) or by name; the number
    // goes through the name's overload. The bytes are read where they are.
    BOOL LoadFromResource(UINT nIDResource) override;
    BOOL LoadFromResource(const char* lpszResourceName) override;
    BOOL Reserved1(DWORD dwReserved) override;
    void Reserved2(DWORD dwReserved) override;

    // Reads the BMP data that start at the file's position and, on success,
    // replaces the pictures with the one read.
    BOOL ReadBmp(CFile* pFile);

    // The number of colour-table entries a header brings.
    static DWORD ColorTableEntries(const win::BITMAPINFOHEADER& header);
    static DWORD ColorTableEntries(const win::BITMAPCOREHEADER& header);
};
