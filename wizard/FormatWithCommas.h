#pragma once

#include <cstdint>
#include <string>

// The decimal text of a byte count with a comma before every group of three
// digits but the first: 1234567 gives "1,234,567", -1234 gives "-1,234".
// No unit, no spaces. The text is returned as a value, so no caller can see
// it overwritten by the next call.
std::string FormatWithCommas(std::int64_t value);
