// Copies one file the way the installer does: copy_tool WINDOWS-SOURCE WINDOWS-TARGET
#include "engine/FileSystemHelpers.h"
#include "platform/base/LastError.h"
#include "platform/files/FileSystem.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: copy_tool WINDOWS-SOURCE WINDOWS-TARGET\n");
        return 2;
    }
    if (!win::CopyFile(argv[1], argv[2], FALSE)) {
        std::fprintf(stderr, "%s", win::FormatMessage(win::GetLastError()).c_str());
        return 1;
    }
    return 0;
}
