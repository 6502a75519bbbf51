/*
 * Finds the program's resources by type and name, looking first in a table of overrides and then
 * in Qt's resource tree under ":/res/". Both lookups use the same upper-case type and the same
 * ResourceName::Key, so one spelling reaches either. The table is shared by the whole process, and
 * its mutex guards each access to it.
 */
#include "platform/formats/Resources.h"

#include "platform/base/LastError.h"

#include <QDir>
#include <QResource>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

namespace platform {

namespace {

std::string Upper(std::string_view s) {
    std::string out(s);
    // The lambda takes unsigned char because toupper is undefined for negative char values.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    return out;
}

struct Overrides {
    std::mutex mutex;
    // A missing vector means hidden.
    std::map<std::string, std::optional<std::vector<std::uint8_t>>> entries;
};

Overrides& TheOverrides() {
    static Overrides overrides;
    return overrides;
}

std::string OverrideKey(std::string_view type, const ResourceName& name) {
    return Upper(type) + "/" + name.Key();
}

} // namespace

// A lone "#" stays a string name. "#65678" keeps its low 16 bits and becomes 142, so its key is
// "#142", the same as FromId(142) gives.
ResourceName::ResourceName(std::string_view name) : m_name(Upper(name)) {
    // "#142" names resource 142, as in the resource compiler.
    if (m_name.size() > 1 && m_name[0] == '#' &&
        std::all_of(m_name.begin() + 1, m_name.end(),
                    [](unsigned char c) { return std::isdigit(c); })) {
        m_isId = true;
        m_id = static_cast<std::uint16_t>(std::stoul(m_name.substr(1)) & 0xFFFF);
    }
}

ResourceName ResourceName::FromId(std::uint32_t id) {
    ResourceName r;
    r.m_isId = true;
    r.m_id = static_cast<std::uint16_t>(id & 0xFFFF);
    return r;
}

std::string ResourceName::Key() const {
    return m_isId ? "#" + std::to_string(m_id) : m_name;
}

std::optional<std::span<const std::uint8_t>> FindResource(std::string_view type,
                                                          const ResourceName& name) {
    {
        Overrides& o = TheOverrides();
        // The lock covers the lookup only, not later use of the returned bytes. A span into an
        // override stays valid until that entry is replaced or cleared.
        std::lock_guard lock(o.mutex);
        auto it = o.entries.find(OverrideKey(type, name));
        if (it != o.entries.end()) {
            if (!it->second) {
                win::SetLastError(win::ERROR_RESOURCE_NAME_NOT_FOUND);
                return std::nullopt;
            }
            return std::span<const std::uint8_t>(it->second->data(), it->second->size());
        }
    }
    const QString typeFolder = QStringLiteral(":/res/") + QString::fromStdString(Upper(type));
    QResource resource(typeFolder + "/" + QString::fromStdString(name.Key()));
    if (!resource.isValid()) {
        // An existing type folder means that only the name was missing.
        win::SetLastError(QDir(typeFolder).exists() ? win::ERROR_RESOURCE_NAME_NOT_FOUND
                                                    : win::ERROR_RESOURCE_TYPE_NOT_FOUND);
        return std::nullopt;
    }
    if (resource.compressionAlgorithm() != QResource::NoCompression) {
        // The build stores every resource uncompressed so it can be read in place.
        win::SetLastError(win::ERROR_RESOURCE_DATA_NOT_FOUND);
        return std::nullopt;
    }
    return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(resource.data()),
                                         static_cast<std::size_t>(resource.size()));
}

void OverrideResource(std::string_view type, const ResourceName& name,
                      std::optional<std::vector<std::uint8_t>> bytes) {
    Overrides& o = TheOverrides();
    std::lock_guard lock(o.mutex);
    // Replaces an earlier override of the same resource. An empty optional is stored as an entry
    // that hides the resource; it does not remove the override, which takes
    // ClearResourceOverrides.
    o.entries[OverrideKey(type, name)] = std::move(bytes);
}

void ClearResourceOverrides() {
    Overrides& o = TheOverrides();
    std::lock_guard lock(o.mutex);
    o.entries.clear();
}

} // namespace platform
