// Reads the FileVersion of each file the way the DirectX detection does:
// version_tool HOST-PATH...  (each read through its Windows path on Z:)
#include "directx/DirectXVersion.h"
#include "platform/files/WindowsPath.h"

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: version_tool HOST-PATH...\n");
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        auto windows = platform::ToWindowsPath(std::filesystem::absolute(argv[i]));
        const std::string version = windows ? GetFileVersionString(*windows) : std::string();
        std::printf("%s\t%s\n", argv[i], version.c_str());
    }
    return 0;
}
