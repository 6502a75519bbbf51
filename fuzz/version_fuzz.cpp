// Feeds arbitrary bytes to the version resource reader, both as a whole PE
// image and as a bare version information block, and walks the lookups the
// program makes.
#include "platform/formats/VersionInfo.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

namespace {

void Lookups(std::span<const std::uint8_t> block) {
    auto translation = platform::QueryVersionValue(block, "\\VarFileInfo\\Translation");
    char path[64] = "\\StringFileInfo\\040904b0\\FileVersion";
    if (translation && translation->bytes.size() >= 4) {
        const auto& b = translation->bytes;
        std::snprintf(path, sizeof path, "\\StringFileInfo\\%04x%04x\\FileVersion",
                      unsigned(b[0] | (b[1] << 8)), unsigned(b[2] | (b[3] << 8)));
    }
    if (auto value = platform::QueryVersionValue(block, path))
        (void)value->Text();
    (void)platform::QueryVersionValue(block, "\\");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    if (auto block = platform::FindVersionResource(bytes))
        Lookups(*block);
    Lookups(bytes);
    return 0;
}
