// The DirectX setup library of the sample CD. It stands in for the real
// library, which exists only on Windows: it takes the same arguments,
// returns the same result codes, and installs the one runtime file the
// program checks for (d3drm.dll, a real PE library with a version resource)
// from the redistributable folder under the root path into the emulated
// system directory.

#include "platform/base/LastError.h"
#include "platform/files/DirectXSetupLibrary.h"
#include "platform/files/FileSystem.h"

#include <cstring>
#include <string>

namespace {

// The redistributable's folder under the root path, and the file it holds.
constexpr const char* kRedistributable = "DirectX\\d3drm.dll";

std::string Child(const std::string& folder, const char* name) {
    return folder + (folder.empty() || folder.back() == '\\' ? "" : "\\") + name;
}

int Install(const std::string& root) {
    const DWORD rootAttributes = win::GetFileAttributes(root);
    if (rootAttributes == win::INVALID_FILE_ATTRIBUTES ||
        !(rootAttributes & win::FILE_ATTRIBUTE_DIRECTORY))
        return dsetup::kNoWorkingDirectory;

    const std::string source = Child(root, kRedistributable);
    const auto sourceStamp = win::GetFileStamp(source);
    if (!sourceStamp)
        return dsetup::kSourceFileNotFound;

    const std::string system = win::GetSystemDirectory();
    const auto freeBytes = win::GetDiskFreeBytes(system);
    if (freeBytes && *freeBytes < sourceStamp->size)
        return dsetup::kOutOfDiskSpace;

    // Written writable whatever the disc's bits: a read-only copy from a
    // pressed disc would refuse the next installation over it.
    if (!win::CopyFile(source, Child(system, "d3drm.dll"), FALSE, win::FILE_ATTRIBUTE_ARCHIVE)) {
        switch (win::GetLastError()) {
        case win::ERROR_DISK_FULL:
        case win::ERROR_HANDLE_DISK_FULL:
            return dsetup::kOutOfDiskSpace;
        case win::ERROR_FILE_NOT_FOUND:
        case win::ERROR_PATH_NOT_FOUND:
            return dsetup::kSourceFileNotFound;
        default:
            return dsetup::kInternalError;
        }
    }
    return dsetup::kInstalled;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int
DirectXSetup(dsetup::OwnerWindow /*owner: this stand-in shows no dialogs*/, char* rootPath,
             DWORD flags) {
    if (!rootPath)
        return dsetup::kNoWorkingDirectory;
    // Nothing this stand-in installs was asked for.
    if (!(flags & dsetup::DSETUP_DXCORE))
        return dsetup::kInstalled;
    return Install(std::string(rootPath, ::strnlen(rootPath, kMaxPath)));
}
