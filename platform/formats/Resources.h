#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A resource is named by a string (compared without regard to case) or by
// a 16-bit number. A number passed in a wider integer keeps its low 16 bits,
// as MAKEINTRESOURCE does.
class ResourceName {
public:
    ResourceName(std::string_view name);
    ResourceName(const char* name) : ResourceName(std::string_view(name)) {}
    static ResourceName FromId(std::uint32_t id);

    std::uint16_t Id() const { return m_id; }
    // The key under which the build stores it: the upper-case name, or "#" and the number.
    std::string Key() const;

private:
    ResourceName() = default;
    bool m_isId = false;
    std::uint16_t m_id = 0;
    std::string m_name;
};

// The bytes of one of the program's own resources, read in place from the
// executable; nothing is copied. Without such a resource: nothing, and the
// last error says whether the type or the name was missing.
std::optional<std::span<const std::uint8_t>> FindResource(std::string_view type,
                                                          const ResourceName& name);

// For tests: hide a resource (no bytes) or put other bytes in its place, and
// take every such change back.
void OverrideResource(std::string_view type, const ResourceName& name,
                      std::optional<std::vector<std::uint8_t>> bytes);
void ClearResourceOverrides();

} // namespace platform
