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
class RegistryHive {
public:
    static constexpr std::string_view kRootName = "HKEY_CURRENT_USER";

    // Reads a REGEDIT4 (or version 5 export) text; nothing on a syntax error.
    static std::optional<RegistryHive> Parse(std::string_view text);
    std::string Serialize() const;

    // Keys by path below the root ("Software\\Drevik"); "" is the root.
    RegistryKey* Find(std::string_view path);
    const RegistryKey* Find(std::string_view path) const;
    RegistryKey& Create(std::string_view path);
    // Removes the key at `path` with everything beneath it.
    bool Remove(std::string_view path);

    RegistryKey& Root() { return m_root; }

private:
    RegistryKey m_root{std::string(kRootName), {}, {}};
};

std::vector<std::string> SplitKeyPath(std::string_view path);

} // namespace platform
