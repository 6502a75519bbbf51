#pragma once

#include <string>
#include <string_view>

namespace platform {

// A shared library loaded at run time from a Windows path, as LoadLibrary
// and GetProcAddress do; unloaded by the destructor. Only the path given is
// tried: no search of the current directory or of system folders, so a
// library placed elsewhere can never stand in for the one meant.
class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Loads the library. On failure returns false, sets the last error
    // (ERROR_MOD_NOT_FOUND) and leaves a sentence saying why in Error().
    bool Load(std::string_view windowsPath);

    // The address of an exported entry; nullptr, with the last error
    // ERROR_PROC_NOT_FOUND and a sentence in Error(), when there is none.
    void* Entry(const char* name);
    template <typename Function> Function EntryAs(const char* name) {
        return reinterpret_cast<Function>(Entry(name));
    }

    const std::string& Error() const { return m_error; }
    void Unload();

private:
    void* m_handle = nullptr;
    std::string m_path; // the Windows path, for messages
    std::string m_error;
};

} // namespace platform
