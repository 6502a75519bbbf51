#include "directx/DirectXVersion.h"

#include "engine/FileSystemHelpers.h"
#include "platform/files/FileSystem.h"
#include "platform/formats/VersionInfo.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

BOOL GetDirectXVersion(std::string& strVersion) {
    const std::string path = win::GetSystemDirectory() + "\\d3drm.dll";
    if (!FileExists(path)) {
        strVersion = "0.00";
        return FALSE;
    }
    strVersion = GetFileVersionString(path);
    return TRUE;
}

std::string GetFileVersionString(std::string_view path) {
    auto info = win::GetFileVersionInfo(path);
    if (!info)
        return {};
    auto translation = platform::QueryVersionValue(*info, "\\VarFileInfo\\Translation");
    if (!translation || translation->bytes.size() < 4)
        return {};
    // Only the first translation is tried: language in the low word, code
    // page in the high word.
    const auto& b = translation->bytes;
    const unsigned language = b[0] | (b[1] << 8);
    const unsigned codePage = b[2] | (b[3] << 8);
    char subBlock[64];
    std::snprintf(subBlock, sizeof subBlock, "\\StringFileInfo\\%04x%04x\\%s", language, codePage,
                  "FileVersion");
    auto value = platform::QueryVersionValue(*info, subBlock);
    if (!value)
        return {};
    return value->Text();
}

namespace {

constexpr long long kExponentBound = 1'000'000'000'000;

// The power of ten of the first significant digit of "ddd.ddd" (0 for
// "5.2", 2 for "123", -3 for "0.001"); the digits hold one that is not 0.
long long DecimalPlace(std::string_view digits) {
    const std::size_t point = std::min(digits.find('.'), digits.size());
    const std::size_t first = digits.find_first_not_of("0.");
    if (first == std::string_view::npos)
        return 0;
    if (first < point)
        return static_cast<long long>(point - first) - 1;
    return -static_cast<long long>(first - point);
}

} // namespace

double DirectXVersionNumber(std::string_view text) {
    std::size_t i = 0;
    auto at = [&](std::size_t k) { return k < text.size() ? text[k] : '\0'; };
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // White space as the C library counts it, whatever the locale.
    auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    };
    while (isSpace(at(i)))
        ++i;
    bool negative = false;
    if (at(i) == '+' || at(i) == '-') {
        negative = at(i) == '-';
        ++i;
    }
    const std::size_t mantissa = i;
    std::size_t digits = 0;
    while (isDigit(at(i))) {
        ++i;
        ++digits;
    }
    if (at(i) == '.') {
        ++i;
        while (isDigit(at(i))) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return 0.0;
    const std::size_t mantissaEnd = i;
    std::size_t end = i;
    // The written exponent, held at a bound far beyond any double's range.
    long long exponent = 0;
    if (at(i) == 'e' || at(i) == 'E') {
        std::size_t k = i + 1;
        bool negativeExponent = false;
        if (at(k) == '+' || at(k) == '-') {
            negativeExponent = at(k) == '-';
            ++k;
        }
        if (isDigit(at(k))) {
            while (isDigit(at(k))) {
                exponent = std::min(exponent * 10 + (at(k) - '0'), kExponentBound);
                ++k;
            }
            end = k;
            if (negativeExponent)
                exponent = -exponent;
        }
    }
    double value = 0.0;
    const char* first = text.data() + mantissa;
    const char* last = text.data() + end;
    auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Too large reads as infinity, too small as zero, as strtod gives
        // them; which of the two is the place of the first significant digit
        // plus the exponent, not the exponent's sign ("0.000...1" is tiny).
        const long long place =
            DecimalPlace(text.substr(mantissa, mantissaEnd - mantissa)) + exponent;
        value = place >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc() || ptr != last) {
        return 0.0;
    }
    return negative ? -value : value;
}

bool IsCurrentDirectX(std::string_view versionText) {
    return DirectXVersionNumber(versionText) >= static_cast<double>(kCurrentDirectXVersion);
}
