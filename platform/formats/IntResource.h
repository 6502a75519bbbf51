#pragma once

#include "platform/formats/Resources.h"

#include <cstdint>

// A resource number travels in a name pointer whose value is below 0x10000,
// as the Windows resource functions expect; these tell the two apart.
inline const char* MAKEINTRESOURCE(std::uint32_t id) {
    return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(id & 0xFFFF));
}
inline bool IS_INTRESOURCE(const char* name) {
    return reinterpret_cast<std::uintptr_t>(name) <= 0xFFFF;
}

namespace platform {
// The resource a name pointer stands for (a number or a string). Not for a
// null pointer.
inline ResourceName ResourceNameFromPointer(const char* name) {
    return IS_INTRESOURCE(name) ? ResourceName::FromId(static_cast<std::uint32_t>(
                                      reinterpret_cast<std::uintptr_t>(name)))
                                : ResourceName(name);
}
} // namespace platform
