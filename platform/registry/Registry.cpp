#include "platform/registry/Registry.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/HiveLock.h"
#include "platform/base/LastError.h"
#include "platform/base/MachineDirectory.h"
#include "platform/registry/RegistryHive.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <optional>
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

std::string Join(const std::string& parent, std::string_view sub) {
    std::string s(sub);
    while (!s.empty() && s.front() == '\\')
        s.erase(0, 1);
    if (parent.empty())
        return s;
    return s.empty() ? parent : parent + "\\" + s;
}

std::atomic<std::uint64_t> g_rewrites{0};

// The hive as this process last read or wrote it, kept for as long as the
// file is that same file: the same identity (device and inode), size and
// modification time. The file stays open meanwhile, so no other file can
// take its identity; a change made by anyone else, in place or by a new
// file, shows as a new stamp and the hive is read afresh. The stamp is
// compared under the hive's lock, which every writer of ours holds.
class CachedHive {
public:
    ~CachedHive() { Forget(); }

    // The current hive; nothing when the file cannot be read or does not
    // parse, with `error` set and the reason kept for HiveUnreadableText.
    RegistryHive* Current(const fs::path& file, LONG& error) {
        struct stat st {};
        if (::stat(file.c_str(), &st) != 0) {
            if (errno != ENOENT)
                return Unreadable(errno, error);
            // A missing file is an empty hive.
            if (!m_hive || m_file != file || m_fd >= 0) {
                Forget();
                m_hive.emplace();
                m_file = file;
            }
            return &*m_hive;
        }
        if (m_hive && m_file == file && m_fd >= 0 && Same(st))
            return &*m_hive;
        Forget();

        int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return Unreadable(errno, error);
        // Stamped before reading: a change that slips in meanwhile (from a
        // program that does not lock) shows as a newer stamp next time.
        if (::fstat(fd, &st) != 0) {
            const int err = errno;
            ::close(fd);
            return Unreadable(err, error);
        }
        std::string text;
        text.reserve(static_cast<std::size_t>(st.st_size));
        char buffer[65536];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) != 0) {
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                const int err = errno;
                ::close(fd);
                return Unreadable(err, error);
            }
            text.append(buffer, static_cast<size_t>(n));
        }
        std::string why;
        m_hive = RegistryHive::Parse(text, &why);
        if (!m_hive) {
            ::close(fd);
            m_problem = why;
            error = ERROR_BADDB;
            return nullptr;
        }
        Keep(file, fd, st);
        return &*m_hive;
    }

    // Writes the current hive to `file`, which now holds exactly it.
    LONG Save(const fs::path& file) {
        g_rewrites.fetch_add(1, std::memory_order_relaxed);
        int fd = -1;
        struct stat st {};
        if (!platform::WriteFileAtomically(file, m_hive->Serialize(), 0600, &fd)) {
            Forget();
            return ERROR_CANTWRITE;
        }
        if (::fstat(fd, &st) != 0) {
            ::close(fd);
            Forget(); // saved, but the next call reads it afresh
            return ERROR_SUCCESS;
        }
        if (m_fd >= 0)
            ::close(m_fd);
        Keep(file, fd, st);
        return ERROR_SUCCESS;
    }

    // The hive as last returned by Current, with whatever was changed in it
    // since.
    RegistryHive* Kept() { return m_hive ? &*m_hive : nullptr; }

    // Drops the kept hive: after a change that was not saved, what is kept
    // is no longer what the file holds.
    void Forget() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        m_hive.reset();
        m_file.clear();
    }

    // The hive's lock could not be taken (its file cannot be made or opened).
    LONG LockFailed(int err) {
        m_problem = "Its lock file cannot be opened: " + SystemText(err);
        return ERROR_REGISTRY_IO_FAILED;
    }

    std::string Problem() const { return m_problem; }

private:
    bool Same(const struct stat& st) const {
        return st.st_dev == m_stamp.st_dev && st.st_ino == m_stamp.st_ino &&
               st.st_size == m_stamp.st_size && st.st_mtim.tv_sec == m_stamp.st_mtim.tv_sec &&
               st.st_mtim.tv_nsec == m_stamp.st_mtim.tv_nsec;
    }

    void Keep(const fs::path& file, int fd, const struct stat& st) {
        m_file = file;
        m_fd = fd;
        m_stamp = st;
    }

    RegistryHive* Unreadable(int err, LONG& error) {
        Forget();
        m_problem = SystemText(err);
        error = ERROR_REGISTRY_IO_FAILED;
        return nullptr;
    }

    static std::string SystemText(int err) { return MessageText(ErrorFromErrno(err)); }

    std::optional<RegistryHive> m_hive;
    fs::path m_file;
    int m_fd = -1; // the file m_hive was read from or written to
    struct stat m_stamp {};
    std::string m_problem;
};

// One per process; threads take turns through the mutex, which is always
// taken before the file lock.
std::mutex g_hiveMutex;
CachedHive g_hive;

} // namespace
} // namespace win

namespace platform {

// What a batch holds while it lasts: the process's turn, then the file lock.
struct HeldHive {
    std::unique_lock<std::mutex> turn{win::g_hiveMutex};
    std::filesystem::path file = HiveFile();
    HiveLock lock{file, HiveLock::Mode::Exclusive};
    int lockError = lock.Held() ? 0 : errno;
    // The kept hive holds changes the file does not have yet.
    bool changed = false;
    // A change failed half-way: the kept hive was dropped with the batch's
    // earlier changes, so nothing may be written and the batch fails.
    win::LONG broken = win::ERROR_SUCCESS;
};

} // namespace platform

namespace win {
namespace {

// The batch this thread has open, if any.
thread_local platform::HeldHive* t_batch = nullptr;

// The hive as the open batch has it; nothing, with `error` set, when it
// cannot be had.
RegistryHive* BatchHive(platform::HeldHive& batch, LONG& error) {
    if (batch.lockError)
        error = g_hive.LockFailed(batch.lockError);
    else if (batch.broken)
        error = batch.broken;
    else if (batch.changed)
        return g_hive.Kept(); // the file is behind it until the batch ends
    else
        return g_hive.Current(batch.file, error);
    return nullptr;
}

// Runs `read` on the current hive under a shared lock.
LONG Read(const std::function<LONG(const RegistryHive&)>& read) {
    if (t_batch) {
        LONG error = ERROR_SUCCESS;
        const RegistryHive* hive = BatchHive(*t_batch, error);
        return hive ? read(*hive) : error;
    }
    std::lock_guard guard(g_hiveMutex);
    const fs::path file = platform::HiveFile();
    platform::HiveLock lock(file, platform::HiveLock::Mode::Shared);
    if (!lock.Held())
        return g_hive.LockFailed(errno);
    LONG error = ERROR_SUCCESS;
    const RegistryHive* hive = g_hive.Current(file, error);
    if (!hive)
        return error;
    return read(*hive);
}

// Runs `change` on the current hive under an exclusive lock and saves the
// result when `change` says it changed something; within a batch the save
// waits for the batch's end.
LONG Modify(const std::function<LONG(RegistryHive&, bool& changed)>& change) {
    if (t_batch) {
        LONG error = ERROR_SUCCESS;
        RegistryHive* hive = BatchHive(*t_batch, error);
        if (!hive)
            return error;
        bool changed = false;
        const LONG result = change(*hive, changed);
        if (changed && result == ERROR_SUCCESS) {
            t_batch->changed = true;
        } else if (changed) {
            g_hive.Forget();
            t_batch->changed = false;
            t_batch->broken = result;
        }
        return result;
    }
    std::lock_guard guard(g_hiveMutex);
    const fs::path file = platform::HiveFile();
    platform::HiveLock lock(file, platform::HiveLock::Mode::Exclusive);
    if (!lock.Held())
        return g_hive.LockFailed(errno);
    LONG error = ERROR_SUCCESS;
    RegistryHive* hive = g_hive.Current(file, error);
    if (!hive)
        return error;
    bool changed = false;
    LONG result = change(*hive, changed);
    if (result == ERROR_SUCCESS && changed)
        result = g_hive.Save(file);
    else if (changed)
        g_hive.Forget();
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
        if (!parent.Path().empty() && !hive.Find(parent.Path()))
            return LONG(ERROR_KEY_DELETED);
        const bool existed = hive.Find(path) != nullptr;
        if (!hive.Create(path))
            return LONG(ERROR_BADKEY);
        changed = !existed;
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

namespace {

// Hands the stored value of an open key to `use`, under the hive's read lock.
template <typename Use> LONG ReadValue(const HKEY& key, std::string_view valueName, Use use) {
    return Read([&](const RegistryHive& hive) {
        const RegistryKey* k = hive.Find(key.Path());
        if (!k)
            return LONG(ERROR_KEY_DELETED);
        auto it = k->values.find(std::string(valueName));
        if (it == k->values.end())
            return LONG(ERROR_FILE_NOT_FOUND);
        return use(it->second);
    });
}

} // namespace

LONG RegQueryString(const HKEY& key, std::string_view valueName, std::string& value) {
    if (LONG e = CheckOpen(key))
        return e;
    return ReadValue(key, valueName, [&](const platform::RegistryValue& v) {
        if (!v.isString)
            return LONG(ERROR_INVALID_PARAMETER);
        value = v.data;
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
        return static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    };
    std::string out;
    if (raw.rfind("dword:", 0) == 0) {
        std::uint32_t v = 0;
        for (char c : raw.substr(6))
            v = v << 4 | digit(c);
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>((v >> (8 * i)) & 0xFF);
        return out;
    }
    unsigned byte = 0;
    bool inGroup = false;
    for (char c : raw.substr(raw.find(':') + 1)) {
        if (c == ',' || c == ' ') {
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
    return ReadValue(key, valueName, [&](const platform::RegistryValue& v) {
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
        platform::RegistryValue v{it == k->values.end() ? name : it->second.name, true,
                                  std::string(value)};
        changed = it == k->values.end() || !it->second.isString || it->second.data != v.data;
        k->values[name] = v;
        return LONG(ERROR_SUCCESS);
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
        if (index >= k->subkeys.size())
            return ERROR_NO_MORE_ITEMS;
        auto it = k->subkeys.begin();
        std::advance(it, index);
        name = it->second.name;
        return LONG(ERROR_SUCCESS);
    });
}

} // namespace win

namespace platform {

bool IsHiveUnreadable(long error) {
    return error == win::ERROR_BADDB || error == win::ERROR_REGISTRY_IO_FAILED;
}

RegistryBatch::RegistryBatch() {
    if (win::t_batch)
        return;
    m_held = std::make_unique<HeldHive>();
    win::t_batch = m_held.get();
}

RegistryBatch::~RegistryBatch() {
    Commit();
}

long RegistryBatch::Commit() {
    if (!m_held)
        return win::ERROR_SUCCESS;
    // The lock goes before the turn, as the members of HeldHive are destroyed.
    const std::unique_ptr<HeldHive> held = std::move(m_held);
    win::t_batch = nullptr;
    if (held->broken)
        return held->broken;
    if (!held->changed)
        return win::ERROR_SUCCESS;
    return win::g_hive.Save(held->file);
}

std::uint64_t HiveRewriteCount() {
    return win::g_rewrites.load(std::memory_order_relaxed);
}

std::string HiveUnreadableText() {
    std::string problem;
    if (win::t_batch) {
        problem = win::g_hive.Problem(); // this thread has the hive already
    } else {
        std::lock_guard guard(win::g_hiveMutex);
        problem = win::g_hive.Problem();
    }
    return "The settings file cannot be read:\n\n" + HiveFile().string() + "\n\n" + problem +
           "\n\nIt was left as it is.";
}

} // namespace platform
