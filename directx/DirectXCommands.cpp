/*
 * Carries out two DirectX commands and reports to the user through message boxes owned by the
 * given window. Installing is a chain in which each step feeds the next: the module path gives the
 * root directory, the root gives the library's path, the library gives the entry point, and the
 * number that call returns picks the closing message. A failure before the call ends the chain
 * with an error box. Once the call is made, its result is shown whatever it is. The two commands
 * share no state.
 */
#include "directx/DirectXCommands.h"

#include "directx/DirectXVersion.h"
#include "engine/FileSystemHelpers.h"
#include "platform/files/DirectXSetupLibrary.h"
#include "platform/files/DynamicLibrary.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Shell.h"

#include <array>
#include <cstring>

void RunDemos(QWidget* owner) {
    std::string version;
    GetDirectXVersion(version);
    // A d3drm.dll without a readable version gives an empty text, which differs from "0.00" and so
    // raises no warning.
    if (version == "0.00") {
        win::MessageBox(owner, "DirectX is not installed on your system!\nPlease run install.",
                        "Warning", win::MB_ICONINFORMATION);
    }
    // Whether a view opened is not reported: the user sees it or not.
    win::OpenFolderView(".\\bin", owner);
}

std::string DirectXSetupRootPath(std::string_view modulePath) {
    const auto slash = modulePath.rfind('\\');
    // A path without a backslash gives an empty root, which InstallDirectX reports as a failure.
    // In "D:\cd\setup.exe" the last backslash is at 5, so "D:\cd" is kept.
    std::string root(modulePath.substr(0, slash == std::string_view::npos ? 0 : slash));
    // "D:" alone would mean the current directory of that drive, not its root.
    if (root.size() == 2 && root[1] == ':')
        root += '\\';
    return root;
}

// Both views point at string literals, so the message stays valid after the return.
DirectXSetupMessage DirectXSetupResultMessage(int result) {
    switch (result) {
    case dsetup::kInstalled:
        return {"DirectX has been installed.", "Message"};
    case dsetup::kInstalledRestartNeeded:
        return {"DirectX has been installed.\n\nYou must re-boot your computer to finalize the "
                "DirectX installation.",
                "Message"};
    case dsetup::kBadWindowsVersion:
        return {"DirectX does not support the Windows version on the system.", "Error"};
    case dsetup::kSourceFileNotFound:
        return {"One of the required source files could not be found.", "Error"};
    case dsetup::kBadFileSize:
        return {"A file's size could not be verified or was incorrect.", "Error"};
    case dsetup::kBadFileTime:
        return {"A file's date and time could not be verified or were incorrect.", "Error"};
    case dsetup::kBadFileVersion:
        return {"A file's version could not be verified or was incorrect.", "Error"};
    case dsetup::kOutOfDiskSpace:
        return {"The setup program ran out of disk space during installation.", "Error"};
    case dsetup::kNoInfFile:
        return {"A required .inf file could not be found.", "Error"};
    case dsetup::kNoWorkingDirectory:
        return {"The setup program could not find the working directory.", "Error"};
    case dsetup::kInternalError:
        return {"An internal error occurred.", "Error"};
    case dsetup::kUnsupportedOperatingSystem:
        return {"The operating system on your system is not currently supported.", "Error"};
    case dsetup::kCancelled:
        return {"The Cancel button was pressed before the application was fully installed.",
                "Error"};
    case dsetup::kMissingNtComponents:
        return {"The version of Windows NT on the system does not have all the DirectX 3 "
                "components installed.",
                "Error"};
    default:
        return {"", "Error"};
    }
}

void InstallDirectX(QWidget* owner) {
    const std::string root = DirectXSetupRootPath(GetModulePath());
    if (root.empty()) {
        win::MessageBox(owner,
                        "The DirectX setup could not be started.\n\nThe folder of this program "
                        "could not be determined.",
                        "Error", win::MB_ICONERROR);
        return;
    }

    // Looked up when the button is clicked, so a disc without the library
    // still starts; only the program directory is tried.
    platform::DynamicLibrary library;
    dsetup::DirectXSetupFunction setup = nullptr;
    // The root is not empty here, so back() is defined; "D:\" gets no second backslash, "D:\cd"
    // gets one.
    const std::string libraryPath =
        root + (root.back() == '\\' ? "" : "\\") + dsetup::kLibraryFileName;
    if (library.Load(libraryPath))
        setup = library.EntryAs<dsetup::DirectXSetupFunction>(dsetup::kEntryName);
    // Still null after a failed load as well as after a failed lookup, so one check covers both.
    if (!setup) {
        win::MessageBox(owner, "The DirectX setup could not be started.\n\n" + library.Error(),
                        "Error", win::MB_ICONERROR);
        return;
    }

    // The library may write into the path it is given.
    std::array<char, kMaxPath> rootPath{};
    // At most kMaxPath - 1 characters are copied into the zeroed array, so its last byte stays
    // zero and ends the text even when the root is longer.
    std::strncpy(rootPath.data(), root.c_str(), rootPath.size() - 1);
    const int result = setup(owner, rootPath.data(), dsetup::DSETUP_DIRECTX);

    const DirectXSetupMessage message = DirectXSetupResultMessage(result);
    win::MessageBox(owner, message.text, message.caption, win::MB_ICONINFORMATION);
}
