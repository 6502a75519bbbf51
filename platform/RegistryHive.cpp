/*
 * Turns registry text into a tree of keys and values, and writes such a tree out again. Parse
 * decodes the text, joins continued lines and checks the header, then walks the lines: section
 * lines choose the current key through Create or Remove, and value lines fill it. Find, Create and
 * Remove split a path with SplitKeyPath and go down from m_root by one map lookup per part.
 * Serialize follows the same maps, so its output is in their case-insensitive order, not the
 * input's. A syntax error ends Parse with nullopt, and the half-built hive is dropped.
 */
#include "platform/RegistryHive.h"

#include <QString>
#include <algorithm>
#include <cctype>

namespace platform {

// "Software" and "SOFTWARE" are each not less than the other, so a map treats them as one key. The
// casts matter because tolower is undefined for negative values, which a plain char above 0x7F can
// be.
bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower((unsigned char)x) < std::tolower((unsigned char)y);
    });
}

std::vector<std::string> SplitKeyPath(std::string_view path) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : path) {
        if (c == '\\') {
            if (!current.empty())
                parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        parts.push_back(current);
    return parts;
}

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Reads a quoted string starting at s[pos] == '"'; advances pos past it.
std::optional<std::string> ReadQuoted(std::string_view s, size_t& pos) {
    if (pos >= s.size() || s[pos] != '"')
        return std::nullopt;
    std::string out;
    for (++pos; pos < s.size(); ++pos) {
        char c = s[pos];
        if (c == '"') {
            ++pos;
            return out;
        }
        // An escape takes two characters, so an escaped quote does not end the string. A letter
        // with no special meaning stands for itself, which is also how an escaped backslash or
        // quote is decoded.
        if (c == '\\') {
            if (++pos >= s.size())
                return std::nullopt;
            char e = s[pos];
            if (e == 'n')
                out += '\n';
            else if (e == 'r')
                out += '\r';
            else if (e == '0')
                out += '\0';
            else
                out += e;
            continue;
        }
        out += c;
    }
    return std::nullopt;
}

std::string Quote(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\\' || c == '"')
            out += '\\';
        // A raw line break would split the value over two lines, and Parse reads line by line.
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        if (c == '\r') {
            out += "\\r";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

bool ValidRawValue(std::string_view raw) {
    // dword:XXXXXXXX, hex:.., hex(N):..
    if (raw.rfind("dword:", 0) == 0) {
        std::string_view digits = raw.substr(6);
        // Exactly eight digits are required: "dword:1" fails and "dword:00000001" passes.
        return digits.size() == 8 && std::all_of(digits.begin(), digits.end(), [](char c) {
                   return std::isxdigit((unsigned char)c);
               });
    }
    size_t colon = raw.find(':');
    if (colon == std::string_view::npos)
        return false;
    std::string_view kind = raw.substr(0, colon);
    // The size test demands something between the parentheses: "hex()" has 5 characters and fails,
    // "hex(2)" has 6 and passes.
    if (kind != "hex" && !(kind.rfind("hex(", 0) == 0 && kind.back() == ')' && kind.size() > 5))
        return false;
    for (char c : raw.substr(colon + 1)) {
        if (!std::isxdigit((unsigned char)c) && c != ',' && c != ' ')
            return false;
    }
    return true;
}

// A key without values still gets its section line, so an empty key is found again when the text
// is read back.
void SerializeKey(const RegistryKey& key, const std::string& path, std::string& out) {
    out += "[" + path + "]\r\n";
    for (const auto& [_, v] : key.values) {
        out += v.name.empty() ? "@" : Quote(v.name);
        out += "=";
        out += v.isString ? Quote(v.data) : v.data;
        out += "\r\n";
    }
    out += "\r\n";
    for (const auto& [_, sub] : key.subkeys)
        SerializeKey(sub, path + "\\" + sub.name, out);
}

} // namespace

std::optional<RegistryHive> RegistryHive::Parse(std::string_view text) {
    std::string decoded;
    // A version 5 export is UTF-16 with a byte-order mark.
    if (text.size() >= 2 && (unsigned char)text[0] == 0xFF && (unsigned char)text[1] == 0xFE) {
        // UTF-16 units are two bytes each, so an odd length means a cut-off file.
        if (text.size() % 2)
            return std::nullopt;
        // The length is in 16-bit units without the mark: 10 bytes give (10 - 2) / 2 = 4 units.
        decoded = QString::fromUtf16(reinterpret_cast<const char16_t*>(text.data() + 2),
                                     static_cast<qsizetype>((text.size() - 2) / 2))
                      .toStdString();
        // The view now points into decoded, which must therefore outlive the parsing below.
        text = decoded;
    } else if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }

    // Join continued lines (a trailing backslash in hex data).
    std::vector<std::string> lines;
    std::string pending;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string_view line =
            text.substr(start, end == std::string_view::npos ? text.npos : end - start);
        std::string_view t = Trim(line);
        if (!t.empty() && t.back() == '\\') {
            pending += std::string(t.substr(0, t.size() - 1));
        } else if (!pending.empty()) {
            pending += std::string(t);
            lines.push_back(pending);
            pending.clear();
        } else {
            lines.emplace_back(t);
        }
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    // The text ended in the middle of a continued value.
    if (!pending.empty())
        return std::nullopt;

    size_t i = 0;
    while (i < lines.size() && lines[i].empty())
        ++i;
    if (i == lines.size())
        return RegistryHive{}; // an empty file is an empty hive
    if (lines[i] != "REGEDIT4" && lines[i] != "Windows Registry Editor Version 5.00")
        return std::nullopt;

    RegistryHive hive;
    // Null until the first section line and again after a removed key; a value line met meanwhile
    // is a syntax error.
    RegistryKey* current = nullptr;
    for (++i; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (line.empty() || line[0] == ';')
            continue;
        if (line.front() == '[') {
            if (line.back() != ']')
                return std::nullopt;
            std::string_view path = line.substr(1, line.size() - 2);
            bool remove = !path.empty() && path[0] == '-';
            if (remove)
                path.remove_prefix(1);
            std::string root(kRootName);
            // The size test comes first because std::equal reads as many characters of path as
            // root has. The last test wants the name to end there: HKEY_CURRENT_USERS has an S
            // where a backslash must stand and is refused.
            if (path.size() < root.size() ||
                !std::equal(root.begin(), root.end(), path.begin(),
                            [](char a, char b) {
                                return std::toupper((unsigned char)a) ==
                                       std::toupper((unsigned char)b);
                            }) ||
                (path.size() > root.size() && path[root.size()] != '\\'))
                return std::nullopt; // only the current user's keys belong here
            std::string_view below = path.substr(root.size());
            if (remove) {
                hive.Remove(below);
                // The old pointer may lead into the subtree just erased.
                current = nullptr;
            } else {
                // Adding further keys leaves this pointer valid, since std::map does not move its
                // elements.
                current = &hive.Create(below);
            }
            continue;
        }
        if (!current)
            return std::nullopt;
        size_t pos = 0;
        std::string name;
        if (line[0] == '@') {
            pos = 1;
        } else {
            auto quoted = ReadQuoted(line, pos);
            if (!quoted)
                return std::nullopt;
            name = *quoted;
        }
        // ReadQuoted has left pos just behind the name's closing quote; after "@" it is 1.
        std::string_view rest = Trim(line.substr(pos));
        if (rest.empty() || rest[0] != '=')
            return std::nullopt;
        rest = Trim(rest.substr(1));
        // A lone "-" deletes a value set earlier in the same text; an unknown name is no error.
        if (rest == "-") {
            current->values.erase(name);
            continue;
        }
        RegistryValue value;
        value.name = name;
        if (!rest.empty() && rest[0] == '"') {
            size_t p = 0;
            auto data = ReadQuoted(rest, p);
            // Nothing but blanks may follow the closing quote.
            if (!data || !Trim(rest.substr(p)).empty())
                return std::nullopt;
            value.data = *data;
        } else {
            if (!ValidRawValue(rest))
                return std::nullopt;
            value.isString = false;
            value.data = std::string(rest);
        }
        // A repeated name replaces the data but keeps the first spelling: "Path" followed by
        // "PATH" leaves one value, called "Path", with the second one's data.
        auto it = current->values.find(name);
        if (it != current->values.end())
            value.name = it->second.name;
        current->values[name] = value;
    }
    return hive;
}

std::string RegistryHive::Serialize() const {
    std::string out = "REGEDIT4\r\n\r\n";
    for (const auto& [_, sub] : m_root.subkeys)
        SerializeKey(sub, std::string(kRootName) + "\\" + sub.name, out);
    return out;
}

RegistryKey* RegistryHive::Find(std::string_view path) {
    RegistryKey* key = &m_root;
    for (const std::string& part : SplitKeyPath(path)) {
        auto it = key->subkeys.find(part);
        if (it == key->subkeys.end())
            return nullptr;
        key = &it->second;
    }
    return key;
}

const RegistryKey* RegistryHive::Find(std::string_view path) const {
    // The other overload only looks keys up. If it ever inserted one, this cast would let a const
    // hive be changed.
    return const_cast<RegistryHive*>(this)->Find(path);
}

RegistryKey& RegistryHive::Create(std::string_view path) {
    RegistryKey* key = &m_root;
    for (const std::string& part : SplitKeyPath(path)) {
        // An existing key is left as it is, with its contents and first spelling; only a new one
        // takes its name from this path.
        auto [it, inserted] = key->subkeys.try_emplace(part);
        if (inserted)
            it->second.name = part;
        key = &it->second;
    }
    return *key;
}

bool RegistryHive::Remove(std::string_view path) {
    auto parts = SplitKeyPath(path);
    // The root itself cannot be removed.
    if (parts.empty())
        return false;
    std::string last = parts.back();
    parts.pop_back();
    RegistryKey* parent = &m_root;
    for (const std::string& part : parts) {
        auto it = parent->subkeys.find(part);
        if (it == parent->subkeys.end())
            return false;
        parent = &it->second;
    }
    // The erased key takes its whole subtree along, so pointers obtained from Find or Create into
    // it are dead afterwards.
    return parent->subkeys.erase(last) > 0;
}

} // namespace platform
