// Sizes and counts a tree the way the destination page and the shortcut
// dialog do: walk_tool WINDOWS-DIRECTORY
#include "engine/FileSystemHelpers.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: walk_tool WINDOWS-DIRECTORY\n");
        return 2;
    }
    std::int64_t size = 0, files = 0;
    GetDirectorySize(argv[1], size);
    CountFiles(argv[1], "", files);
    std::printf("%lld bytes in %lld files\n", static_cast<long long>(size),
                static_cast<long long>(files));
    return 0;
}
