#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Orders names as the registry compares them: without regard to ASCII case.
struct CaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

// A value as a REGEDIT4 file holds it. Strings are kept decoded; every other
// type keeps its text after the '=' ("dword:00000001", "hex(2):41,00") so
// that a merged export is written back unchanged.
struct RegistryValue {
    std::string name; // as first written; "" is the default value "@"
    bool isString = true;
    std::string data;
};

struct RegistryKey {
    std::string name; // as first written
    std::map<std::string, RegistryValue, CaseInsensitiveLess> values;
    std::map<std::string, RegistryKey, CaseInsensitiveLess> subkeys;
};

// The keys under HKEY_CURRENT_USER, read from and written to the REGEDIT4
// text format. Parsing is strict: anything it does not understand makes the
// whole file unreadable, so a hive we cannot read is never rewritten.
//
// Keys nest at most kMaxDepth levels below the root and a key's name has at
// most kMaxNameLength characters, the limits the system's own registry has,
// so any genuine export fits. They keep the key tree shallow enough to walk
// and free without running out of stack, and a file that was read is always
// written back at about its own size.
class RegistryHive {
public:
    static constexpr std::string_view kRootName = "HKEY_CURRENT_USER";
    static constexpr std::size_t kMaxDepth = 512;
    static constexpr std::size_t kMaxNameLength = 255;

    // Reads a REGEDIT4 (or version 5 export) text; nothing on a syntax error,
    // and then `error`, when given, says which line and why.
    static std::optional<RegistryHive> Parse(std::string_view text, std::string* error = nullptr);
    // The REGEDIT4 text: a section for every key that holds values or has no
    // subkeys. A key that only leads to others needs none, since a section
    // makes every key on its path.
    std::string Serialize() const;

    // Keys by path below the root ("Software\\Drevik"); "" is the root.
    RegistryKey* Find(std::string_view path);
    const RegistryKey* Find(std::string_view path) const;
    // Opens the key, making every missing key on the way; nothing when the
    // path goes deeper than kMaxDepth or a name is longer than kMaxNameLength.
    RegistryKey* Create(std::string_view path);
    // Removes the key at `path` with everything beneath it.
    bool Remove(std::string_view path);

    RegistryKey& Root() { return m_root; }

private:
    RegistryKey m_root{std::string(kRootName), {}, {}};
};

std::vector<std::string> SplitKeyPath(std::string_view path);

// Whether a key path stays within the hive's depth and name limits.
bool KeyPathFits(std::string_view path);

} // namespace platform
