/*
 * Works out which drive letters exist, which folder each stands for and of what type it is.
 * BuildDrives starts from C: and Z:, gives free letters to suitable mounts from /proc/self/mounts,
 * then applies the user's table file over both. CachedDrives keeps the result under a mutex; Find
 * and Holding use it until the table file changes, while Drives rebuilds it on each call. A newly
 * mounted medium alone therefore does not renew the cache.
 */
#include "platform/files/DriveTable.h"

#include "platform/base/MachineDirectory.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

// The first four columns of a mounts line, in their order there; ReadMounts and the aggregate
// initialisation in DriveTable::TypeOfMount rely on that order.
struct Mount {
    std::string device, dir, type, options;
};

// /proc/self/mounts escapes blanks in fields as octal sequences.
std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // A backslash and three octal digits make one character: in "/media/My\040Disk", 040 is
        // 32, a blank. The length test makes sure three characters follow.
        if (s[i] == '\\' && i + 3 < s.size() && std::isdigit((unsigned char)s[i + 1])) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 3), nullptr, 8));
            // With the loop's own step this passes all four characters of the sequence.
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::vector<Mount> ReadMounts() {
    std::vector<Mount> mounts;
    std::ifstream in("/proc/self/mounts");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Mount m;
        // A line with fewer than four fields is dropped; the columns after them are not read.
        if (fields >> m.device >> m.dir >> m.type >> m.options) {
            m.device = Unescape(m.device);
            m.dir = Unescape(m.dir);
            mounts.push_back(m);
        }
    }
    return mounts;
}

// Compares whole components: "/run/media" is within "/run", but "/running" is not. With "/" as dir
// only "/" itself matches, which is why Holding treats that root separately.
bool StartsWithDir(const std::string& path, const std::string& dir) {
    return path == dir || (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
                           path[dir.size()] == '/');
}

bool IsRemovableBlockDevice(const std::string& device) {
    if (device.rfind("/dev/", 0) != 0)
        return false;
    std::string name = device.substr(5);
    // A partition's flag sits on its parent disk: sdb1 -> sdb, mmcblk0p1 -> mmcblk0.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A partition has no such file, so the first attempt fails for sdb1 and the second asks
        // its parent disk.
        std::ifstream flag("/sys/class/block/" + name + "/removable");
        int value = 0;
        if (flag >> value)
            return value == 1;
        if (name.size() > 1 && std::isdigit((unsigned char)name.back())) {
            while (!name.empty() && std::isdigit((unsigned char)name.back()))
                name.pop_back();
            // The 'p' is a separator only in names like mmcblk0p1; elsewhere it can be part of the
            // disk's name.
            if (!name.empty() && name.back() == 'p' && name.find("mmcblk") == 0)
                name.pop_back();
        }
    }
    // A device that gives no answer counts as not removable.
    return false;
}

// Only the text is lowered, so the suffix must be given in lower case: ".iso" matches "Disc.ISO".
bool EndsWithIgnoringCase(const std::string& text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           std::equal(suffix.begin(), suffix.end(), text.end() - suffix.size(),
                      [](char s, char t) { return std::tolower((unsigned char)t) == s; });
}

// A FUSE file system is "fuse.<its program>" (or "fuse" or "fuseblk" alone
// where the program names none), and its source is whatever the program
// gave: a device, an image file, or only the program's own name. Only the
// kinds a person mounts as a drive get a letter; the desktop's and the
// system's own FUSE mounts (archives, app images, containers) get none.
std::optional<UINT> TypeOfFuseMount(const Mount& m) {
    // "fuse.ntfs-3g" gives "ntfs-3g", while "fuse" and "fuseblk" give an empty subtype that is in
    // neither list below.
    const std::string subtype = m.type.rfind("fuse.", 0) == 0 ? m.type.substr(5) : "";
    // An ISO image mounted where the kernel has no CD driver is the CD.
    static const std::array<const char*, 3> discs = {"fuseiso", "fuseiso9660", "iso9660"};
    if (std::find(discs.begin(), discs.end(), subtype) != discs.end() ||
        EndsWithIgnoringCase(m.device, ".iso"))
        return win::DRIVE_CDROM;
    // The file systems of sticks and disks, through FUSE.
    static const std::array<const char*, 9> media = {
        "exfat", "fusefat", "vfat", "ntfs", "ntfs-3g", "fuse2fs", "fuse-ext2", "hfsplus", "apfs"};
    const bool medium =
        m.type == "fuseblk" || std::find(media.begin(), media.end(), subtype) != media.end();
    struct stat st {};
    // Only an absolute path can be a device or an image file. A bare program name is not looked
    // up, as it would be taken relative to the working directory.
    const bool known = m.device.rfind('/', 0) == 0 && ::stat(m.device.c_str(), &st) == 0;
    // A real block device decides by its own flag, whatever the subtype says.
    if (known && S_ISBLK(st.st_mode))
        return IsRemovableBlockDevice(m.device) ? win::DRIVE_REMOVABLE : win::DRIVE_FIXED;
    // An image file of a disk is a fixed disk, as a mounted virtual disk is
    // on Windows ("fuse" alone is how ntfs-3g shows one).
    if (known && S_ISREG(st.st_mode) && (medium || m.type == "fuse"))
        return win::DRIVE_FIXED;
    // A medium whose program names no device: FAT and exFAT are the file
    // systems of sticks and cards.
    if (medium)
        return win::DRIVE_REMOVABLE;
    return std::nullopt;
}

// The order of the tests matters: system folders go first, and named types come before the general
// FUSE and device tests. An empty result means the mount gets no letter of its own.
std::optional<UINT> TypeOfMount(const Mount& m) {
    for (const char* system : {"/proc", "/sys", "/dev", "/run", "/mnt/sandboxing"}) {
        // "/run/media" is the exception because desktops mount sticks and discs there.
        if (StartsWithDir(m.dir, system) && !StartsWithDir(m.dir, "/run/media"))
            return std::nullopt;
    }
    // The root is already drive Z:.
    if (m.dir == "/")
        return std::nullopt;
    static const std::array<const char*, 2> cd = {"iso9660", "udf"};
    static const std::array<const char*, 9> remote = {
        "nfs", "nfs4", "cifs", "smb3", "smbfs", "9p", "fuse.sshfs", "fuse.rclone", "afs"};
    if (std::find(cd.begin(), cd.end(), m.type) != cd.end() || m.device.rfind("/dev/sr", 0) == 0)
        return win::DRIVE_CDROM;
    // Must precede the FUSE test, or "fuse.sshfs" would go to TypeOfFuseMount, which does not know
    // it as remote.
    if (std::find(remote.begin(), remote.end(), m.type) != remote.end())
        return win::DRIVE_REMOTE;
    if (m.type == "fuse" || m.type == "fuseblk" || m.type.rfind("fuse.", 0) == 0)
        return TypeOfFuseMount(m);
    if (m.type == "tmpfs" || m.type == "ramfs") {
        // The kernel lists "ro" or "rw" as the first option, so looking at the start is enough.
        // Empty options count as writable.
        bool readOnly = m.options == "ro" || m.options.rfind("ro,", 0) == 0;
        return readOnly ? std::nullopt : std::optional<UINT>(win::DRIVE_RAMDISK);
    }
    if (IsRemovableBlockDevice(m.device))
        return win::DRIVE_REMOVABLE;
    // What is left, such as an ordinary fixed disk, stays reachable through Z:.
    return std::nullopt;
}

struct TableEntry {
    char letter;
    std::optional<Drive> drive; // empty: the letter is taken away
};

// Reads lines such as "D: cdrom /media/disc" or "E: none". A line that does not fit is skipped and
// the rest still count; a missing file gives an empty list.
std::vector<TableEntry> ReadTableFile(const fs::path& file) {
    std::vector<TableEntry> entries;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        // A comment begins a line or follows a blank; a '#' inside a folder
        // name ("/media/disc#2") belongs to the name.
        for (size_t hash = line.find('#'); hash != std::string::npos;
             hash = line.find('#', hash + 1)) {
            if (hash == 0 || line[hash - 1] == ' ' || line[hash - 1] == '\t') {
                line.erase(hash);
                break;
            }
        }
        std::istringstream fields(line);
        std::string letter, type;
        if (!(fields >> letter >> type))
            continue;
        if (letter.size() != 2 || letter[1] != ':' || !std::isalpha((unsigned char)letter[0]))
            continue;
        // Letters are kept in upper case, as the drive map and DriveTable::Find expect.
        char l = static_cast<char>(std::toupper((unsigned char)letter[0]));
        std::transform(type.begin(), type.end(), type.begin(), ::tolower);
        // Needs no folder, so it is handled before the folder is asked for.
        if (type == "none") {
            entries.push_back({l, std::nullopt});
            continue;
        }
        auto t = DriveTable::TypeFromName(type);
        std::string folder;
        // The folder is the rest of the line, so it may contain blanks. Those at its end are cut
        // off below, with a carriage return if the line has one.
        std::getline(fields >> std::ws, folder);
        while (!folder.empty() && std::isspace((unsigned char)folder.back()))
            folder.pop_back();
        if (!t || folder.empty() || folder[0] != '/')
            continue;
        entries.push_back({l, Drive{l, fs::path(folder).lexically_normal(), *t}});
    }
    return entries;
}

std::vector<Drive> BuildDrives() {
    // An ordered map, so the result comes out sorted by letter and each letter occurs once.
    std::map<char, Drive> drives;
    drives['C'] = Drive{'C', DriveCFolder(), win::DRIVE_FIXED};
    drives['Z'] = Drive{'Z', fs::path("/"), win::DRIVE_FIXED};
    auto table = ReadTableFile(DriveTableFile());
    // A letter the table mentions is kept from the mounts even when its entry is "none". If the
    // table names D:, the first mount gets E:.
    auto reserved = [&](char l) {
        return drives.count(l) || std::any_of(table.begin(), table.end(),
                                              [&](const TableEntry& e) { return e.letter == l; });
    };
    char next = 'D';
    for (const Mount& m : ReadMounts()) {
        auto type = TypeOfMount(m);
        if (!type)
            continue;
        while (next <= 'Y' && reserved(next))
            ++next;
        // D: to Y: are the letters for mounts; when they run out, further mounts get none.
        if (next > 'Y')
            break;
        drives[next] = Drive{next, fs::path(m.dir), *type};
        ++next;
    }
    // Applied last, so the table can replace or remove any drive, C: and Z: included. Of two lines
    // for one letter the later wins.
    for (const TableEntry& e : table) {
        if (e.drive)
            drives[e.letter] = *e.drive;
        else
            drives.erase(e.letter);
    }
    std::vector<Drive> result;
    for (auto& [letter, drive] : drives)
        result.push_back(drive);
    return result;
}

// The drives last built, with the path, size and time of the table file they were built from. The
// mutex guards the other fields.
struct Cache {
    std::mutex mutex;
    fs::path tableFile;
    struct timespec tableTime {};
    // -1 stands for no table file, which no real size can equal, so creating or deleting the file
    // shows as a change.
    off_t tableSize = -1;
    std::vector<Drive> drives;
    bool valid = false;
};

Cache& TheCache() {
    // Made on first use, and C++ guarantees that this happens once even with several threads.
    static Cache cache;
    return cache;
}

std::vector<Drive> CachedDrives(bool forceReload) {
    Cache& cache = TheCache();
    fs::path file = DriveTableFile();
    struct stat st {};
    // The file is examined before BuildDrives reads it. If it changes in between, the older time
    // or size is what gets stored, so the next call sees a difference and builds again.
    bool haveFile = ::stat(file.c_str(), &st) == 0;
    std::lock_guard lock(cache.mutex);
    bool same = cache.valid && cache.tableFile == file &&
                cache.tableSize == (haveFile ? st.st_size : -1) &&
                (!haveFile || (cache.tableTime.tv_sec == st.st_mtim.tv_sec &&
                               cache.tableTime.tv_nsec == st.st_mtim.tv_nsec));
    if (!same || forceReload) {
        // Built while the lock is held, so other callers wait for the new list and do not build
        // their own.
        cache.drives = BuildDrives();
        cache.tableFile = file;
        cache.tableSize = haveFile ? st.st_size : -1;
        cache.tableTime = haveFile ? st.st_mtim : timespec{};
        cache.valid = true;
    }
    // A copy, made before the lock is released, so callers can go through it while another thread
    // rebuilds.
    return cache.drives;
}

} // namespace

std::vector<Drive> DriveTable::Drives() {
    return CachedDrives(true);
}

std::optional<Drive> DriveTable::Find(char letter) {
    char l = static_cast<char>(std::toupper((unsigned char)letter));
    for (const Drive& d : CachedDrives(false)) {
        if (d.letter == l)
            return d;
    }
    return std::nullopt;
}

// Several roots may contain the path, and the longest wins: /media/stick/a lies in Z: (/) and in a
// drive at /media/stick, whose root of 12 characters beats 1.
std::optional<Drive> DriveTable::Holding(const fs::path& hostPath) {
    std::optional<Drive> best;
    size_t bestLength = 0;
    const std::string path = hostPath.string();
    for (const Drive& d : CachedDrives(false)) {
        std::error_code ec;
        // Links in the root are resolved, so hostPath must be free of links too for the texts to
        // match. A root that cannot be resolved is passed over.
        fs::path root = fs::weakly_canonical(d.root, ec);
        if (ec)
            continue;
        std::string r = root.string();
        bool inside = r == "/" ? !path.empty() && path[0] == '/' : StartsWithDir(path, r);
        // Strictly longer, so of two drives with the same root the one with the earlier letter is
        // returned.
        if (inside && (!best || r.size() > bestLength)) {
            best = d;
            bestLength = r.size();
        }
    }
    return best;
}

std::optional<UINT> DriveTable::TypeOfMount(const std::string& source, const std::string& dir,
                                            const std::string& type) {
    // The qualified name reaches the free function, which this member's name would otherwise hide.
    // No options are passed, so a tmpfs counts as writable here.
    return platform::TypeOfMount(Mount{source, dir, type, ""});
}

const char* DriveTable::TypeName(UINT type) {
    switch (type) {
    case win::DRIVE_FIXED:
        return "fixed";
    case win::DRIVE_REMOVABLE:
        return "removable";
    case win::DRIVE_CDROM:
        return "cdrom";
    case win::DRIVE_REMOTE:
        return "remote";
    case win::DRIVE_RAMDISK:
        return "ramdisk";
    default:
        return "unknown";
    }
}

// Compares with the texts of TypeName, so the two directions cannot drift apart. The name must be
// in lower case already, as ReadTableFile makes it.
std::optional<UINT> DriveTable::TypeFromName(const std::string& name) {
    for (UINT t : {win::DRIVE_FIXED, win::DRIVE_REMOVABLE, win::DRIVE_CDROM, win::DRIVE_REMOTE,
                   win::DRIVE_RAMDISK}) {
        if (name == TypeName(t))
            return t;
    }
    // Handled apart because TypeName gives "unknown" for any number it does not know.
    if (name == "unknown")
        return win::DRIVE_UNKNOWN;
    return std::nullopt;
}

} // namespace platform
