// The registry hive's text on any bytes: nothing read out of bounds, no key
// deeper than the limit, and whatever parses is written back as a text that
// parses to the same hive.
#include "platform/registry/RegistryHive.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    auto hive = platform::RegistryHive::Parse(
        std::string_view(reinterpret_cast<const char*>(data), size), &error);
    if (!hive)
        return 0;
    const std::string written = hive->Serialize();
    auto again = platform::RegistryHive::Parse(written);
    if (!again || again->Serialize() != written)
        std::abort();
    return 0;
}
