/*
 * Reads a registry export into a tree of keys held in nested maps, and turns that tree back into
 * text. Parse decodes the bytes, joins continued lines, checks the header, then applies the
 * sections in order to a fresh hive through Create and Remove, with the latest section's key as
 * the target for value lines. The first error ends the parse, so a caller gets a complete hive or
 * nothing. Serialize walks the tree without recursion, and SplitKeyPath and KeyPathFits give the
 * methods one shared notion of a path.
 */
#include "platform/registry/RegistryHive.h"

#include <QString>
#include <algorithm>
#include <cctype>

namespace platform {

// Both maps use this order, so "Software" and "SOFTWARE" are one entry. The casts matter because
// tolower is undefined for a negative char, which a byte above 0x7F can be.
bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower((unsigned char)x) < std::tolower((unsigned char)y);
    });
}

// Empty parts are dropped, so leading, trailing and doubled backslashes make no difference:
// "\A\\B\" gives "A" and "B", and "" gives no parts, which the callers take as the root.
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

// Counts levels as SplitKeyPath would split them, but without allocating. A level is counted at
// the first character of a name, so in "A\\BC" the depth becomes 1 at A and 2 at B, and the empty
// part between adds nothing.
bool KeyPathFits(std::string_view path) {
    std::size_t depth = 0;
    std::size_t name = 0;
    for (char c : path) {
        if (c == '\\') {
            name = 0;
            continue;
        }
        // The name length is raised here for each character, so the check below refuses at the
        // 256th one.
        if (name++ == 0 && ++depth > RegistryHive::kMaxDepth)
            return false;
        if (name > RegistryHive::kMaxNameLength)
            return false;
    }
    return true;
}

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // Lines are split at '\n' alone, so the '\r' of a CRLF ending is still there and goes here.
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
            // Moves past the closing quote, so the caller goes on with what follows the string.
            ++pos;
            return out;
        }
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

// Appends `s` in quotes, escaping what ReadQuoted reads back. Written
// straight into the output in runs, since the whole hive is written on
// every change.
void AppendQuoted(std::string& out, std::string_view s) {
    out += '"';
    // Start of the stretch not yet copied. For a"b the loop appends a, then \", and sets run to 2;
    // the append after the loop adds the b.
    std::size_t run = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c != '\\' && c != '"' && c != '\n' && c != '\r')
            continue;
        out.append(s.data() + run, i - run);
        out += '\\';
        out += c == '\n' ? 'n' : c == '\r' ? 'r' : c;
        run = i + 1;
    }
    out.append(s.data() + run, s.size() - run);
    out += '"';
}

// Checks form only, since the text is kept and written back as it stands. A dword needs exactly
// eight hex digits, so "dword:1" is refused, while "hex:" with no bytes passes.
bool ValidRawValue(std::string_view raw) {
    // dword:XXXXXXXX, hex:.., hex(N):..
    if (raw.rfind("dword:", 0) == 0) {
        std::string_view digits = raw.substr(6);
        return digits.size() == 8 && std::all_of(digits.begin(), digits.end(), [](char c) {
                   return std::isxdigit((unsigned char)c);
               });
    }
    size_t colon = raw.find(':');
    if (colon == std::string_view::npos)
        return false;
    std::string_view kind = raw.substr(0, colon);
    // "hex()" is five characters long, so asking for more than five demands something between the
    // brackets.
    if (kind != "hex" && !(kind.rfind("hex(", 0) == 0 && kind.back() == ')' && kind.size() > 5))
        return false;
    for (char c : raw.substr(colon + 1)) {
        if (!std::isxdigit((unsigned char)c) && c != ',' && c != ' ')
            return false;
    }
    return true;
}

// The empty name sorts before all others, so a key's default value, written as @, comes first in
// its section. A key without values gets just its header, which is enough for Parse to make it
// again.
void SerializeSection(const RegistryKey& key, const std::string& path, std::string& out) {
    out += '[';
    out += path;
    out += "]\r\n";
    for (const auto& [_, v] : key.values) {
        if (v.name.empty())
            out += '@';
        else
            AppendQuoted(out, v.name);
        out += '=';
        if (v.isString)
            AppendQuoted(out, v.data);
        else
            out += v.data;
        out += "\r\n";
    }
    out += "\r\n";
}

// Why a text is not a hive, with the line it was found on.
std::nullopt_t Refuse(std::string* error, std::size_t line, const std::string& why) {
    if (error)
        *error = line ? "Line " + std::to_string(line) + ": " + why + "." : why + ".";
    return std::nullopt;
}

} // namespace

std::optional<RegistryHive> RegistryHive::Parse(std::string_view text, std::string* error) {
    // Lives as long as the whole parse, because text is made to view it after a UTF-16 conversion.
    std::string decoded;
    // A version 5 export is UTF-16 with a byte-order mark.
    if (text.size() >= 2 && (unsigned char)text[0] == 0xFF && (unsigned char)text[1] == 0xFE) {
        if (text.size() % 2)
            return Refuse(error, 0, "The file ends in half a UTF-16 character");
        // Skips the two mark bytes and counts in 16-bit units: a 10-byte text holds 4 of them.
        decoded = QString::fromUtf16(reinterpret_cast<const char16_t*>(text.data() + 2),
                                     static_cast<qsizetype>((text.size() - 2) / 2))
                      .toStdString();
        text = decoded;
    } else if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }

    // Join continued lines (a trailing backslash in hex data); each joined
    // line keeps the number of the line it began on.
    std::vector<std::string> lines;
    std::vector<std::size_t> numbers;
    std::string pending;
    std::size_t number = 0, pendingNumber = 0;
    size_t start = 0;
    // Uses <= so that empty text, or text ending in '\n', still yields a last empty line; the
    // break below ends the loop.
    while (start <= text.size()) {
        ++number;
        size_t end = text.find('\n', start);
        std::string_view line =
            text.substr(start, end == std::string_view::npos ? text.npos : end - start);
        std::string_view t = Trim(line);
        if (!t.empty() && t.back() == '\\') {
            if (pending.empty())
                pendingNumber = number;
            pending += std::string(t.substr(0, t.size() - 1));
        } else if (!pending.empty()) {
            pending += std::string(t);
            lines.push_back(pending);
            numbers.push_back(pendingNumber);
            pending.clear();
        } else {
            lines.emplace_back(t);
            numbers.push_back(number);
        }
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    // The last line ended in a backslash with nothing after it, so the value may be cut short and
    // the file is refused.
    if (!pending.empty())
        return Refuse(error, pendingNumber, "the value goes on past the end of the file");

    size_t i = 0;
    while (i < lines.size() && lines[i].empty())
        ++i;
    if (i == lines.size())
        return RegistryHive{}; // an empty file is an empty hive
    if (lines[i] != "REGEDIT4" && lines[i] != "Windows Registry Editor Version 5.00")
        return Refuse(error, numbers[i], "the file does not begin with \"REGEDIT4\"");

    RegistryHive hive;
    // Points into the hive's tree. std::map nodes stay where they are when others are added, so it
    // holds until a key is removed.
    RegistryKey* current = nullptr;
    for (++i; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        const std::size_t at = numbers[i];
        if (line.empty() || line[0] == ';')
            continue;
        if (line.front() == '[') {
            if (line.back() != ']')
                return Refuse(error, at, "a key's name has no closing ']'");
            std::string_view path = line.substr(1, line.size() - 2);
            bool remove = !path.empty() && path[0] == '-';
            if (remove)
                path.remove_prefix(1);
            std::string root(kRootName);
            // The character after the root name must be a backslash or the end; otherwise a name
            // that merely starts like the root, such as HKEY_CURRENT_USERS, would be accepted.
            if (path.size() < root.size() ||
                !std::equal(root.begin(), root.end(), path.begin(),
                            [](char a, char b) {
                                return std::toupper((unsigned char)a) ==
                                       std::toupper((unsigned char)b);
                            }) ||
                (path.size() > root.size() && path[root.size()] != '\\'))
                return Refuse(error, at, "a key outside HKEY_CURRENT_USER");
            std::string_view below = path.substr(root.size());
            // Checked before anything is made: a key too deep to keep is
            // refused, not cut short or built level by level.
            if (!KeyPathFits(below))
                return Refuse(error, at,
                              "a key deeper than " + std::to_string(kMaxDepth) +
                                  " levels, or with a name longer than " +
                                  std::to_string(kMaxNameLength) + " characters");
            if (remove) {
                hive.Remove(below);
                // The removed key may be the current one or hold it, which would leave the pointer
                // dangling. Values directly under a removal section are then refused as outside
                // any key.
                current = nullptr;
            } else {
                // Never null here, as KeyPathFits has already passed this path. A section seen
                // twice reopens the same key and adds to it.
                current = hive.Create(below);
            }
            continue;
        }
        if (!current)
            return Refuse(error, at, "a value outside any key");
        size_t pos = 0;
        std::string name;
        // The name stays empty, which is how the default value is stored.
        if (line[0] == '@') {
            pos = 1;
        } else {
            auto quoted = ReadQuoted(line, pos);
            if (!quoted)
                return Refuse(error, at, "a line that is neither a key nor a value");
            name = *quoted;
        }
        std::string_view rest = Trim(line.substr(pos));
        if (rest.empty() || rest[0] != '=')
            return Refuse(error, at, "a value name without '='");
        rest = Trim(rest.substr(1));
        // An unquoted minus deletes the value set earlier in the file; if there is none, nothing
        // happens.
        if (rest == "-") {
            current->values.erase(name);
            continue;
        }
        RegistryValue value;
        value.name = name;
        if (!rest.empty() && rest[0] == '"') {
            size_t p = 0;
            auto data = ReadQuoted(rest, p);
            // Only blanks may follow the closing quote, so trailing text is an error rather than
            // silently lost.
            if (!data || !Trim(rest.substr(p)).empty())
                return Refuse(error, at, "a string value that is not closed properly");
            value.data = *data;
        } else {
            if (!ValidRawValue(rest))
                return Refuse(error, at, "a value of a form the registry does not know");
            value.isString = false;
            value.data = std::string(rest);
        }
        // A repeated name takes the new data but keeps its first spelling: "Size" followed by
        // "SIZE" stays "Size".
        auto it = current->values.find(name);
        if (it != current->values.end())
            value.name = it->second.name;
        current->values[name] = value;
    }
    return hive;
}

std::string RegistryHive::Serialize() const {
    std::string out = "REGEDIT4\r\n\r\n";
    std::string path(kRootName);
    if (!m_root.values.empty())
        SerializeSection(m_root, path, out);
    // Depth first with a stack of our own, each level's path made by
    // appending to its parent's and cutting it back afterwards.
    struct Level {
        const RegistryKey* key;
        // The next child to visit, so a level resumes where it stopped once the child's subtree is
        // done.
        decltype(m_root.subkeys)::const_iterator next;
        std::size_t pathLength;
    };
    std::vector<Level> stack{{&m_root, m_root.subkeys.begin(), path.size()}};
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.key->subkeys.end()) {
            stack.pop_back();
            continue;
        }
        // Advance the iterator before the push_back below, which may move the stack and leave
        // level dangling. The key itself sits in a map node and is not affected.
        const RegistryKey& key = (level.next++)->second;
        // Cuts off whatever the previous sibling's subtree appended, back to this level's own
        // path.
        path.resize(level.pathLength);
        path += '\\';
        path += key.name;
        if (!key.values.empty() || key.subkeys.empty())
            SerializeSection(key, path, out);
        stack.push_back({&key, key.subkeys.begin(), path.size()});
    }
    return out;
}

// The pointer leads into the tree and is good until that key, or one above it, is removed.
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
    // The cast is sound because the other overload changes nothing and the result is made const
    // again.
    return const_cast<RegistryHive*>(this)->Find(path);
}

RegistryKey* RegistryHive::Create(std::string_view path) {
    // Checked first, so a refused path leaves no half-made keys behind.
    if (!KeyPathFits(path))
        return nullptr;
    RegistryKey* key = &m_root;
    for (const std::string& part : SplitKeyPath(path)) {
        // Makes a key only where none exists, so an existing one keeps its contents and the
        // spelling it was first given.
        auto [it, inserted] = key->subkeys.try_emplace(part);
        if (inserted)
            it->second.name = part;
        key = &it->second;
    }
    return key;
}

// False when the key does not exist, and for the root, which has no parent to be erased from.
// Parents stay even if this leaves them empty, and Serialize then writes them as bare sections.
bool RegistryHive::Remove(std::string_view path) {
    auto parts = SplitKeyPath(path);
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
    return parent->subkeys.erase(last) > 0;
}

} // namespace platform
