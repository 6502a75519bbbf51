#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A Windows path held as a value: the one way the program keeps, compares
// and combines the paths it records. It is made in the form the resolver
// gives a path ("C:\Velmora\", "c:\velmora." and "C:/Velmora" are all
// "C:\Velmora"), without asking the disk anything, and compares and hashes
// without regard to case, as Windows compares names. A text the resolver
// refuses for its form (too long, a name Windows refuses) is kept as given
// and then equals only another spelling of the same text.
class WinPath {
public:
    WinPath() = default; // names no place
    // The path of `text`, normalised where it can be.
    explicit WinPath(std::string_view text);

    bool Empty() const { return m_text.empty(); }
    const std::string& Text() const { return m_text; }
    // Whether the text was in the resolver's form (every recorded path is).
    bool Normal() const { return m_normal; }
    // "C:\", as against "C:\Velmora\bin".
    bool IsDriveRoot() const { return m_normal && m_text.size() == 3; }
    // The names below the drive: {"Velmora", "bin"}.
    std::vector<std::string_view> Names() const;
    std::size_t Depth() const;
    // The last name; empty for a drive root.
    std::string_view Name() const;

    // The folder that holds it; a drive root is its own parent.
    WinPath Parent() const;
    // "%s\%s" of this path and one name as the file system gives it.
    WinPath Child(std::string_view name) const;
    // Whether it is `root` or lies beneath it.
    bool IsWithin(const WinPath& root) const;
    // Whether the path `normalText`, in normal form, is this one or lies
    // beneath it: as WinPath(normalText).IsWithin(*this), without a copy.
    bool Holds(std::string_view normalText) const;

    // Without regard to case.
    bool operator==(const WinPath& other) const;
    // The hash of the path's case-folded form: equal paths hash alike.
    std::size_t Hash() const;
    // WinPath(text).Hash(), without making the path when the text is in
    // normal form already, as a long list of recorded paths is.
    static std::size_t HashOf(std::string_view text);

    struct Hasher {
        std::size_t operator()(const WinPath& path) const { return path.Hash(); }
    };

private:
    WinPath(std::string text, bool normal) : m_text(std::move(text)), m_normal(normal) {}
    std::string m_text;
    bool m_normal = false;
};

} // namespace platform
