/*
 * Resolves a Windows path to a host file, loads it with dlopen and looks up entries with dlsym,
 * holding at most one library at a time. Load must succeed before Entry can find anything, and
 * addresses from Entry may dangle after Unload. A failure in either sets both the last error and
 * the sentence in m_error.
 */
#include "platform/files/DynamicLibrary.h"

#include "platform/base/LastError.h"
#include "platform/files/WindowsPath.h"

#include <dlfcn.h>
#include <filesystem>
#include <system_error>

namespace platform {

DynamicLibrary::~DynamicLibrary() {
    Unload();
}

void DynamicLibrary::Unload() {
    if (m_handle)
        ::dlclose(m_handle);
    m_handle = nullptr;
}

bool DynamicLibrary::Load(std::string_view windowsPath) {
    // The old library goes first, so a failed Load leaves none loaded.
    Unload();
    m_path.assign(windowsPath);
    m_error.clear();
    auto resolved = ResolvePath(windowsPath);
    std::error_code ec;
    // With ec given, a failed file check yields false instead of throwing.
    if (!resolved || !std::filesystem::is_regular_file(resolved->host, ec)) {
        m_error = "The library " + m_path + " was not found.";
        win::Fail(win::ERROR_MOD_NOT_FOUND);
        return false;
    }
    // The host path always holds a slash, so dlopen never searches for it.
    m_handle = ::dlopen(resolved->host.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char* why = ::dlerror();
        m_error = "The library " + m_path + " could not be loaded" +
                  (why ? std::string(" (") + why + ")." : std::string("."));
        win::Fail(win::ERROR_MOD_NOT_FOUND);
        return false;
    }
    win::SetLastError(win::ERROR_SUCCESS);
    return true;
}

void* DynamicLibrary::Entry(const char* name) {
    if (!m_handle) {
        m_error = "No library is loaded.";
        win::Fail(win::ERROR_INVALID_HANDLE);
        return nullptr;
    }
    ::dlerror();
    void* address = ::dlsym(m_handle, name);
    if (!address) {
        m_error = "The library " + m_path + " has no entry " + name + ".";
        win::Fail(win::ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    win::SetLastError(win::ERROR_SUCCESS);
    return address;
}

} // namespace platform
