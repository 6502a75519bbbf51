#pragma once

#include <string_view>

namespace platform {

// The order in which a person reads names, as a file manager lists them:
// letters without regard to case, and runs of digits by their value, so
// "file2" comes before "file10". Names equal in that order fall back to
// their bytes, so the order is total. Negative, zero or positive.
int NaturalCompare(std::string_view a, std::string_view b);

inline bool NaturalLess(std::string_view a, std::string_view b) {
    return NaturalCompare(a, b) < 0;
}

// Windows paths in that order, one component at a time, so that the
// entries of a folder stay together: "C:\V\a\x" comes before "C:\V\a b".
bool NaturalPathLess(std::string_view a, std::string_view b);

} // namespace platform
