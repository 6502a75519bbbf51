#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The registry calls the program makes, on HKEY_CURRENT_USER kept in the
// machine directory's user.reg. Like the real calls they return an error
// code (ERROR_SUCCESS on success) rather than setting the last error. Every
// call works under a file lock on the hive as the file stands (read again
// whenever it changed since this process last read or wrote it), and every
// change is saved before the call returns (temporary file, sync, rename) or,
// within a platform::RegistryBatch, when the batch ends, so
// two programs working at once never lose each other's writes and a crash
// never leaves half a file. A hive that cannot be read is never
// overwritten: the call fails with ERROR_BADDB when it does not parse and
// with ERROR_REGISTRY_IO_FAILED when it cannot be read at all.
namespace win {

using LONG = long;
constexpr LONG ERROR_NO_MORE_ITEMS = 259;

// An open key: the path of the key below HKEY_CURRENT_USER.
class HKEY {
public:
    HKEY() = default;
    bool IsOpen() const { return m_open; }
    const std::string& Path() const { return m_path; }
    void Close() { m_open = false; }

private:
    friend HKEY MakeKey(std::string path);
    std::string m_path;
    bool m_open = false;
};

// The predefined root key.
extern const HKEY HKEY_CURRENT_USER;

LONG RegCreateKey(const HKEY& parent, std::string_view subkey, HKEY& result);
LONG RegOpenKey(const HKEY& parent, std::string_view subkey, HKEY& result);
// A REG_SZ value; ERROR_FILE_NOT_FOUND when the value is missing.
LONG RegQueryString(const HKEY& key, std::string_view valueName, std::string& value);
// A value's bytes as stored, whatever its type: a text with its
// terminating zero, a dword's four bytes (little-endian), hex data's bytes.
LONG RegQueryValue(const HKEY& key, std::string_view valueName, std::string& bytes);
LONG RegSetString(const HKEY& key, std::string_view valueName, std::string_view value);
// Refuses a key that still has subkeys (ERROR_ACCESS_DENIED), as on Windows NT.
LONG RegDeleteKey(const HKEY& parent, std::string_view subkey);
LONG RegEnumKey(const HKEY& key, DWORD index, std::string& name);

} // namespace win

namespace platform {

struct HeldHive;

// Makes the registry calls this thread makes while it lives one change of
// the hive: the hive's lock is taken once, the calls work on the hive in
// memory (each with its own result, as alone), and whatever they changed is
// written in one rewrite when the batch is committed or ends. Another
// program, or another thread, waits meanwhile and then sees all of the
// changes or none. A batch begun inside another joins it: the outer one
// writes.
class RegistryBatch {
public:
    RegistryBatch();
    ~RegistryBatch();
    RegistryBatch(const RegistryBatch&) = delete;
    RegistryBatch& operator=(const RegistryBatch&) = delete;

    // Writes the batch's changes and ends it. The result of the write
    // (ERROR_CANTWRITE when it failed, and the hive is then as it was), or
    // ERROR_SUCCESS when there was nothing to write or an outer batch writes.
    long Commit();

private:
    std::unique_ptr<HeldHive> m_held; // none when joined to an outer batch
};

// How many times the process has rewritten the hive file, for tests and
// benchmarks: each rewrite syncs the file and then its directory.
std::uint64_t HiveRewriteCount();

// Whether a registry result says that the hive file itself cannot be used
// (it cannot be read, or it does not parse), as opposed to a missing key or
// value.
bool IsHiveUnreadable(long error);

// For the user: the settings file cannot be read, where it is on this
// machine, and why, as the last attempt to read it found; it is left as
// it is.
std::string HiveUnreadableText();

} // namespace platform
