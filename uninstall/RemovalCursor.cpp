/*
 * Walks down one name at a time and remembers how opening the base and each step went, failures
 * included. Reach reuses the leading steps that match the new names and opens only the rest. A
 * failed step can only be the last in the chain, as the descent stops there.
 */
#include "uninstall/RemovalCursor.h"

#include "platform/files/WindowsPath.h"

using platform::Directory;

RemovalCursor::Reached RemovalCursor::Reach(const platform::WinPath& base,
                                            const std::vector<std::string_view>& names) {
    if (m_basePath.Empty() || !(base == m_basePath)) {
        Release();
        m_basePath = base;
        const auto opened = m_base.Open(base.Text(), Directory::Below::Confine);
        m_baseOpened = opened.kind;
        m_baseError = opened.error;
    }
    if (m_baseOpened != Directory::Opened::Yes)
        return {nullptr, m_baseOpened, m_basePath.Text(), m_baseError};

    // Keep what the two paths share.
    size_t shared = 0;
    while (shared < m_chain.size() && shared < names.size() &&
           platform::NamesEqualIgnoringCase(m_chain[shared].name, names[shared]))
        ++shared;
    // With a, b, c held and a, b, d asked for, shared is 2: c is dropped and d is opened from b.
    m_chain.resize(shared);
    // A remembered failure answers for everything beneath it without another open.
    if (!m_chain.empty() && m_chain.back().opened != Directory::Opened::Yes)
        return {nullptr, m_chain.back().opened, m_chain.back().path, m_chain.back().error};

    for (size_t i = shared; i < names.size(); ++i) {
        // Taken anew each pass, since push_back may move the steps.
        const Directory& parent = m_chain.empty() ? m_base : m_chain.back().directory;
        Step step;
        step.name = names[i];
        step.path = parent.ChildPath(names[i]);
        const auto opened = parent.OpenSubdirectory(names[i], step.directory);
        step.opened = opened.kind;
        step.error = opened.error;
        m_chain.push_back(std::move(step));
        if (m_chain.back().opened != Directory::Opened::Yes)
            return {nullptr, m_chain.back().opened, m_chain.back().path, m_chain.back().error};
    }
    // Points into the cursor, so use it only until the next Reach or Release.
    return {m_chain.empty() ? &m_base : &m_chain.back().directory, Directory::Opened::Yes, {}, 0};
}

void RemovalCursor::Release() {
    m_chain.clear();
    m_base = Directory();
    m_basePath = {};
    m_baseOpened = Directory::Opened::Failed;
}
