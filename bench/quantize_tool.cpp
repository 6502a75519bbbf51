// quantize_tool make OUT.bmp [WIDTH HEIGHT]: writes a photograph-like 24-bit
//   picture (default 4000 x 3000).
// quantize_tool WINDOWS-PATH: loads a BMP and builds its optimised palette of
//   236 colours, printing the quantizer's own time and speed.
#include "BmpSamples.h"

#include "image/COstrelDib.h"
#include "image/COstrelImageBmp.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

// Either writes a generated picture to disk and ends, or takes one path through load, palette
// building and a printed speed. The exit code is 2 for a wrong argument count and 1 when the load
// or the palette fails.
int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "make") == 0) {
        // Both sizes must be given to count: with a width alone argc is 4, so the picture is still
        // 4000 x 3000.
        const int width = argc >= 5 ? std::atoi(argv[3]) : 4000;
        const int height = argc >= 5 ? std::atoi(argv[4]) : 3000;
        const auto bytes = bench::Photo24(width, height);
        std::ofstream(argv[2], std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr,
                     "usage: quantize_tool make OUT.bmp [W H] | quantize_tool WINDOWS-PATH\n");
        return 2;
    }
    COstrelImageBmp image;
    if (!image.LoadFromFile(argv[1])) {
        std::fprintf(stderr, "%s\n", image.m_strError.c_str());
        return 1;
    }
    COstrelDib* dib = image.GetDib(0);
    // Started only after the load has succeeded, so reading the file stays out of the figure.
    const auto start = std::chrono::steady_clock::now();
    const BOOL ok = dib->BuildOptimizedPalette(236);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ok) {
        std::fprintf(stderr, "no palette\n");
        return 1;
    }
    // The cast comes before the multiplication, so the product is formed in double; 4000 x 3000
    // gives 12.0.
    const double megapixels =
        static_cast<double>(dib->m_hBitmap->Width()) * dib->m_hBitmap->Rows() / 1e6;
    std::printf("%zu colours from %.1f megapixels in %.3f s: %.1f megapixels per second\n",
                dib->m_hPalette->Size(), megapixels, seconds, megapixels / seconds);
    return 0;
}
