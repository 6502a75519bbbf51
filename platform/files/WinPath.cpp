/*
 * Keeps a Windows path as text plus a flag telling whether that text is in normal form. The
 * constructor settles both; the methods that take the path apart trust the flag and give no names,
 * or the path itself, without it. Comparison and hashing use the text alone.
 */
#include "platform/files/WinPath.h"

#include "platform/files/WindowsPath.h"

#include <algorithm>
#include <array>
#include <functional>

namespace platform {

namespace {

constexpr std::size_t kDriveLength = 3; // "C:\"

} // namespace

WinPath::WinPath(std::string_view text) {
    if (IsNormalisedWindowsPath(text)) {
        m_text = std::string(text);
        m_normal = true;
        return;
    }
    if (auto normal = NormaliseWindowsPath(text)) {
        m_text = std::move(*normal);
        m_normal = true;
    } else {
        m_text = std::string(text);
    }
}

std::vector<std::string_view> WinPath::Names() const {
    std::vector<std::string_view> names;
    if (!m_normal)
        return names;
    const std::string_view text(m_text);
    std::size_t start = kDriveLength;
    while (start < text.size()) {
        // No separator follows the last name: npos is cut to the text's size, and the next start,
        // one past it, ends the loop.
        const std::size_t end = std::min(text.find('\\', start), text.size());
        names.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

std::size_t WinPath::Depth() const {
    // A root's own backslash would count as 1; below it, "C:\Velmora\bin" has two separators and
    // two names.
    if (!m_normal || IsDriveRoot())
        return 0;
    return static_cast<std::size_t>(std::count(m_text.begin(), m_text.end(), '\\'));
}

std::string_view WinPath::Name() const {
    if (!m_normal || IsDriveRoot())
        return {};
    return std::string_view(m_text).substr(m_text.rfind('\\') + 1);
}

WinPath WinPath::Parent() const {
    if (!m_normal || IsDriveRoot())
        return *this;
    const std::size_t slash = m_text.rfind('\\');
    // The root keeps its backslash: "C:\Velmora" has its last at 2, so 3 characters stay, while
    // "C:\Velmora\bin" is cut at 10.
    return WinPath(m_text.substr(0, std::max(slash, kDriveLength - 1) + (slash < kDriveLength)),
                   true);
}

WinPath WinPath::Child(std::string_view name) const {
    std::string text = m_text;
    if (text.empty() || text.back() != '\\')
        text += '\\';
    text += name;
    return WinPath(text);
}

bool WinPath::IsWithin(const WinPath& root) const {
    // A drive root compares only three characters, so a refused text such as "C:\a|b" has to be
    // stopped here.
    return (m_normal || !root.IsDriveRoot()) && root.Holds(m_text);
}

bool WinPath::Holds(std::string_view text) const {
    if (IsDriveRoot())
        return NamesEqualIgnoringCase(text.substr(0, kDriveLength), m_text);
    const std::size_t n = m_text.size();
    if (text.size() < n || !NamesEqualIgnoringCase(text.substr(0, n), m_text))
        return false;
    // The name must end here too: "C:\Vel" does not hold "C:\Velmora".
    return text.size() == n || text[n] == '\\';
}

bool WinPath::operator==(const WinPath& other) const {
    return NamesEqualIgnoringCase(m_text, other.m_text);
}

namespace {

std::size_t HashOfText(std::string_view text) {
    // Nearly every path is plain ASCII and fits MAX_PATH: folded on the
    // stack, without a copy on the heap.
    std::array<char, kMaxPath> folded;
    if (text.size() <= folded.size() && IsAscii(text)) {
        std::transform(text.begin(), text.end(), folded.begin(), AsciiLower);
        return std::hash<std::string_view>{}(std::string_view(folded.data(), text.size()));
    }
    // Equal text hashes alike as string and string_view, so both branches agree.
    return std::hash<std::string>{}(FoldCase(text));
}

} // namespace

std::size_t WinPath::Hash() const {
    return HashOfText(m_text);
}

std::size_t WinPath::HashOf(std::string_view text) {
    return IsNormalisedWindowsPath(text) ? HashOfText(text) : WinPath(text).Hash();
}

} // namespace platform
