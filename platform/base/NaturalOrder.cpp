#include "platform/base/NaturalOrder.h"

#include <cstddef>

namespace platform {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

char Folded(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Compares the digit runs at the start of `a` and `b` by value, however long
// they are, and moves both past them.
int CompareNumbers(std::string_view& a, std::string_view& b) {
    auto take = [](std::string_view& s) {
        std::size_t end = 0;
        while (end < s.size() && IsDigit(s[end]))
            ++end;
        std::string_view run = s.substr(0, end);
        s.remove_prefix(end);
        const std::size_t first = run.find_first_not_of('0');
        return first == std::string_view::npos ? std::string_view() : run.substr(first);
    };
    const std::string_view x = take(a), y = take(b);
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    const int digits = x.compare(y);
    return digits < 0 ? -1 : digits > 0 ? 1 : 0;
}

} // namespace

int NaturalCompare(std::string_view a, std::string_view b) {
    std::string_view x = a, y = b;
    while (!x.empty() && !y.empty()) {
        if (IsDigit(x.front()) && IsDigit(y.front())) {
            if (const int numbers = CompareNumbers(x, y))
                return numbers;
            continue;
        }
        const char p = Folded(x.front()), q = Folded(y.front());
        if (p != q)
            return static_cast<unsigned char>(p) < static_cast<unsigned char>(q) ? -1 : 1;
        x.remove_prefix(1);
        y.remove_prefix(1);
    }
    if (x.size() != y.size())
        return x.empty() ? -1 : 1;
    // Equal to a reader ("a1" and "A01"): any fixed order will do.
    const int bytes = a.compare(b);
    return bytes < 0 ? -1 : bytes > 0 ? 1 : 0;
}

bool NaturalPathLess(std::string_view a, std::string_view b) {
    while (true) {
        const std::size_t i = a.find('\\'), j = b.find('\\');
        const int names = NaturalCompare(a.substr(0, i), b.substr(0, j));
        if (names != 0)
            return names < 0;
        // Same name: a path that ends here comes first.
        if (i == std::string_view::npos || j == std::string_view::npos)
            return i == std::string_view::npos && j != std::string_view::npos;
        a.remove_prefix(i + 1);
        b.remove_prefix(j + 1);
    }
}

} // namespace platform
