#pragma once

#include "platform/base/WinTypes.h"

// The interface of the DirectX setup library, DSETUP.dll: one entry that
// installs the DirectX runtime from a folder of redistributable files and
// says how that went. The program only loads the library and calls it; the
// library shows whatever user interface it has, owned by the given window.
namespace dsetup {

// The file the program loads from its own directory.
constexpr const char* kLibraryFileName = "DSETUP.dll";
constexpr const char* kEntryName = "DirectXSetup";

// The DirectX core with the DirectDraw and DirectSound drivers.
constexpr DWORD DSETUP_DXCORE = 0x00010000;
constexpr DWORD DSETUP_DDRAWDRV = 0x00000008;
constexpr DWORD DSETUP_DSOUNDDRV = 0x00000010;
constexpr DWORD DSETUP_DIRECTX = DSETUP_DXCORE | DSETUP_DDRAWDRV | DSETUP_DSOUNDDRV;

// The owner window as the library receives it: the owner's QWidget*, or
// nullptr for none.
using OwnerWindow = void*;

// int DirectXSetup(owner, root path of the redistributable (writable), flags)
using DirectXSetupFunction = int (*)(OwnerWindow owner, char* rootPath, DWORD flags);

// What the entry returns.
enum Result : int {
    kInstalled = 0,
    kInstalledRestartNeeded = 1,
    kBadWindowsVersion = -1,
    kSourceFileNotFound = -2,
    kBadFileSize = -3,
    kBadFileTime = -4,
    kBadFileVersion = -5,
    kOutOfDiskSpace = -6,
    kNoInfFile = -7,
    kNoWorkingDirectory = -8,
    kInternalError = -9,
    kUnsupportedOperatingSystem = -11,
    kCancelled = -12,
    kMissingNtComponents = -13,
};

} // namespace dsetup
