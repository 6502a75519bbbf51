/*
 * Implements registry calls on a single hive file. A key handle serves here as a path and an open
 * flag, so each query or change takes the lock, loads the hive afresh and looks the path up again;
 * a key deleted meanwhile is noticed then. Queries run through Read under a shared lock, changes
 * through Modify under an exclusive one, which also saves. Results come back through reference
 * parameters, which count only when the call returns ERROR_SUCCESS.
 */
#include "platform/Registry.h"

#include "platform/AtomicFile.h"
#include "platform/LastError.h"
#include "platform/MachineDirectory.h"
#include "platform/RegistryHive.h"

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace win {

HKEY MakeKey(std::string path) {
    HKEY key;
    key.m_path = std::move(path);
    key.m_open = true;
    return key;
}

const HKEY HKEY_CURRENT_USER = MakeKey("");

namespace {

using platform::RegistryHive;
using platform::RegistryKey;

// Leading backslashes of the subkey are dropped: "Software" and "\App" give "Software\App". An
// empty subkey gives the parent itself, and an empty parent adds no separator.
std::string Join(const std::string& parent, std::string_view sub) {
    std::string s(sub);
    while (!s.empty() && s.front() == '\\')
        s.erase(0, 1);
    if (parent.empty())
        return s;
    return s.empty() ? parent : parent + "\\" + s;
}

// Holds the hive's lock for as long as it lives.
class HiveLock {
public:
    explicit HiveLock(bool exclusive) {
        // A separate file is locked because Save renames a new file over the hive; a lock on the
        // hive itself would stay with the replaced file.
        fs::path lockFile = platform::HiveFile();
        lockFile += ".lock";
        m_fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0) {
            // A signal can interrupt the wait, so it is started again.
            while (::flock(m_fd, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
            }
        }
    }
    ~HiveLock() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Reads the hive; a missing file is an empty hive.
std::optional<RegistryHive> Load(LONG& error) {
    std::string text;
    int fd = ::open(platform::HiveFile().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return RegistryHive{};
        error = ERROR_ACCESS_DENIED;
        return std::nullopt;
    }
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    // n is 0 at the end of the file and negative after a failed read; text read up to then is
    // dropped rather than parsed as a shorter hive.
    if (n < 0) {
        error = ERROR_ACCESS_DENIED;
        return std::nullopt;
    }
    auto hive = RegistryHive::Parse(text);
    if (!hive)
        error = ERROR_BADDB;
    return hive;
}

LONG Save(const RegistryHive& hive) {
    return platform::WriteFileAtomically(platform::HiveFile(), hive.Serialize()) ? ERROR_SUCCESS
                                                                                 : ERROR_CANTWRITE;
}

// Runs `read` on the current hive under a shared lock.
LONG Read(const std::function<LONG(const RegistryHive&)>& read) {
    // Held until `read` returns. The callback must not call Modify: its exclusive flock on a
    // second descriptor would wait for this one for ever, even in the same process.
    HiveLock lock(false);
    if (!lock.Held())
        return ERROR_ACCESS_DENIED;
    LONG error = ERROR_SUCCESS;
    auto hive = Load(error);
    if (!hive)
        return error;
    return read(*hive);
}

// Runs `change` on the current hive under an exclusive lock and saves the
// result when `change` says it changed something.
LONG Modify(const std::function<LONG(RegistryHive&, bool& changed)>& change) {
    // Covers loading, changing and saving, so two writers cannot both start from the same hive and
    // lose one change.
    HiveLock lock(true);
    if (!lock.Held())
        return ERROR_ACCESS_DENIED;
    LONG error = ERROR_SUCCESS;
    auto hive = Load(error);
    if (!hive)
        return error;
    bool changed = false;
    LONG result = change(*hive, changed);
    // An unchanged hive is not written, which spares the file a rewrite when a value is set to
    // what it already holds.
    if (result == ERROR_SUCCESS && changed)
        result = Save(*hive);
    return result;
}

LONG CheckOpen(const HKEY& key) {
    return key.IsOpen() ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// The path of the key as first written, for a handle that keeps its case.
std::string StoredPath(const RegistryHive& hive, const std::string& path) {
    std::string stored;
    const RegistryKey* key = hive.Find("");
    for (const auto& part : platform::SplitKeyPath(path)) {
        // Each part moves one level down and takes the name stored there; a part that is not found
        // returns the path as it was given.
        auto it = key->subkeys.find(part);
        if (it == key->subkeys.end())
            return path;
        key = &it->second;
        stored = stored.empty() ? key->name : stored + "\\" + key->name;
    }
    return stored;
}

} // namespace

LONG RegCreateKey(const HKEY& parent, std::string_view subkey, HKEY& result) {
    if (LONG e = CheckOpen(parent))
        return e;
    std::string path = Join(parent.Path(), subkey);
    return Modify([&](RegistryHive& hive, bool& changed) {
        // The parent handle may be older than a deletion, and no key is to be made under a deleted
        // parent. The root's empty path needs no such test.
        if (!parent.Path().empty() && !hive.Find(parent.Path()))
            return LONG(ERROR_KEY_DELETED);
        // Tested before Create, after which the key would be found either way.
        changed = hive.Find(path) == nullptr;
        hive.Create(path);
        result = MakeKey(StoredPath(hive, path));
        return LONG(ERROR_SUCCESS);
    });
}

LONG RegOpenKey(const HKEY& parent, std::string_view subkey, HKEY& result) {
    if (LONG e = CheckOpen(parent))
        return e;
    std::string path = Join(parent.Path(), subkey);
    return Read([&](const RegistryHive& hive) {
        if (!hive.Find(path))
            return LONG(ERROR_FILE_NOT_FOUND);
        result = MakeKey(StoredPath(hive, path));
        return LONG(ERROR_SUCCESS);
    });
}

LONG RegQueryString(const HKEY& key, std::string_view valueName, std::string& value) {
    if (LONG e = CheckOpen(key))
        return e;
    return Read([&](const RegistryHive& hive) {
        const RegistryKey* k = hive.Find(key.Path());
        if (!k)
            return LONG(ERROR_KEY_DELETED);
        auto it = k->values.find(std::string(valueName));
        if (it == k->values.end())
            return LONG(ERROR_FILE_NOT_FOUND);
        // Values of other types are refused here; RegQueryValue returns them as bytes.
        if (!it->second.isString)
            return LONG(ERROR_INVALID_PARAMETER);
        value = it->second.data;
        return LONG(ERROR_SUCCESS);
    });
}

namespace {

// The bytes of "dword:XXXXXXXX" or "hex:..,.." / "hex(N):..,.." as the
// hive file writes them; the hive checked that only hex digits, commas and
// blanks follow the colon. A group of more than two digits keeps its last
// two, as a byte can hold no more.
std::string RawValueBytes(std::string_view raw) {
    auto digit = [](char c) {
        // Setting bit 0x20 turns capitals into small letters, so B and b both give 11.
        return static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    };
    std::string out;
    if (raw.rfind("dword:", 0) == 0) {
        std::uint32_t v = 0;
        for (char c : raw.substr(6))
            v = v << 4 | digit(c);
        // Lowest byte first: dword:0000012c is 300 and becomes 2C 01 00 00.
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>((v >> (8 * i)) & 0xFF);
        return out;
    }
    unsigned byte = 0;
    bool inGroup = false;
    // Starts behind the colon, which also skips the (N) form. The text hex:1,02,ABC gives 01, 02
    // and BC.
    for (char c : raw.substr(raw.find(':') + 1)) {
        if (c == ',' || c == ' ') {
            // A comma followed by a blank ends one group, not two; without the flag the blank
            // would add a zero byte.
            if (inGroup)
                out += static_cast<char>(byte);
            byte = 0;
            inGroup = false;
        } else {
            byte = (byte << 4 | digit(c)) & 0xFF;
            inGroup = true;
        }
    }
    if (inGroup)
        out += static_cast<char>(byte);
    return out;
}

} // namespace

LONG RegQueryValue(const HKEY& key, std::string_view valueName, std::string& bytes) {
    if (LONG e = CheckOpen(key))
        return e;
    return Read([&](const RegistryHive& hive) {
        const RegistryKey* k = hive.Find(key.Path());
        if (!k)
            return LONG(ERROR_KEY_DELETED);
        auto it = k->values.find(std::string(valueName));
        if (it == k->values.end())
            return LONG(ERROR_FILE_NOT_FOUND);
        const platform::RegistryValue& v = it->second;
        // A string's bytes include a terminating null, so "ab" gives three bytes.
        bytes = v.isString ? v.data + '\0' : RawValueBytes(v.data);
        return LONG(ERROR_SUCCESS);
    });
}

LONG RegSetString(const HKEY& key, std::string_view valueName, std::string_view value) {
    if (LONG e = CheckOpen(key))
        return e;
    return Modify([&](RegistryHive& hive, bool& changed) {
        RegistryKey* k = hive.Find(key.Path());
        if (!k)
            return LONG(ERROR_KEY_DELETED);
        std::string name(valueName);
        auto it = k->values.find(name);
        // An existing value keeps the spelling of its stored name; only a new one takes the name
        // passed in.
        platform::RegistryValue v{it == k->values.end() ? name : it->second.name, true,
                                  std::string(value)};
        changed = it == k->values.end() || !it->second.isString || it->second.data != v.data;
        k->values[name] = v;
        return LONG(ERROR_SUCCESS);
    });
}

LONG RegDeleteValue(const HKEY& key, std::string_view valueName) {
    if (LONG e = CheckOpen(key))
        return e;
    return Modify([&](RegistryHive& hive, bool& changed) {
        RegistryKey* k = hive.Find(key.Path());
        if (!k)
            return LONG(ERROR_KEY_DELETED);
        // Erasing nothing is reported as not found, and Modify then skips the save.
        changed = k->values.erase(std::string(valueName)) > 0;
        return changed ? LONG(ERROR_SUCCESS) : LONG(ERROR_FILE_NOT_FOUND);
    });
}

LONG RegDeleteKey(const HKEY& parent, std::string_view subkey) {
    if (LONG e = CheckOpen(parent))
        return e;
    std::string path = Join(parent.Path(), subkey);
    if (platform::SplitKeyPath(path).empty())
        return ERROR_ACCESS_DENIED; // the root itself
    return Modify([&](RegistryHive& hive, bool& changed) {
        RegistryKey* k = hive.Find(path);
        if (!k)
            return LONG(ERROR_FILE_NOT_FOUND);
        // Subkeys have to be deleted first, so a caller removing a branch works from the bottom
        // up.
        if (!k->subkeys.empty())
            return LONG(ERROR_ACCESS_DENIED);
        changed = hive.Remove(path);
        return LONG(ERROR_SUCCESS);
    });
}

LONG RegEnumKey(const HKEY& key, DWORD index, std::string& name) {
    if (LONG e = CheckOpen(key))
        return e;
    return Read([&](const RegistryHive& hive) {
        const RegistryKey* k = hive.Find(key.Path());
        if (!k)
            return LONG(ERROR_KEY_DELETED);
        // The index counts in the hive as loaded by this call. Adding or deleting keys between
        // calls can shift it, so a listing is steady only while the subkeys stay the same.
        if (index >= k->subkeys.size())
            return ERROR_NO_MORE_ITEMS;
        auto it = k->subkeys.begin();
        std::advance(it, index);
        name = it->second.name;
        return LONG(ERROR_SUCCESS);
    });
}

LONG RegCountSubkeys(const HKEY& key, DWORD& count) {
    if (LONG e = CheckOpen(key))
        return e;
    return Read([&](const RegistryHive& hive) {
        const RegistryKey* k = hive.Find(key.Path());
        if (!k)
            return LONG(ERROR_KEY_DELETED);
        // A snapshot: the lock is gone when the caller sees the count, so RegEnumKey may still run
        // out earlier.
        count = static_cast<DWORD>(k->subkeys.size());
        return LONG(ERROR_SUCCESS);
    });
}

} // namespace win
