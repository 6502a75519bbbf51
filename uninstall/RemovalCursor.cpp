#include "uninstall/RemovalCursor.h"

#include "platform/files/WindowsPath.h"

using platform::Directory;

RemovalCursor::Reached RemovalCursor::Reach(const std::string& base,
                                            const std::vector<std::string>& names) {
    const std::string baseKey = platform::FoldCase(base);
    if (m_baseKey.empty() || baseKey != m_baseKey) {
        Release();
        m_baseKey = baseKey;
        m_basePath = base;
        m_baseOpened = m_base.Open(base, Directory::Below::Confine);
    }
    if (m_baseOpened != Directory::Opened::Yes)
        return {nullptr, m_baseOpened, m_basePath};

    // Keep what the two paths share.
    size_t shared = 0;
    while (shared < m_chain.size() && shared < names.size() &&
           m_chain[shared].key == platform::FoldCase(names[shared]))
        ++shared;
    m_chain.resize(shared);
    if (!m_chain.empty() && m_chain.back().opened != Directory::Opened::Yes)
        return {nullptr, m_chain.back().opened, m_chain.back().path};

    for (size_t i = shared; i < names.size(); ++i) {
        const Directory& parent = m_chain.empty() ? m_base : m_chain.back().directory;
        Step step;
        step.key = platform::FoldCase(names[i]);
        step.path = (m_chain.empty() ? m_basePath : m_chain.back().path);
        if (step.path.back() != '\\')
            step.path += '\\';
        step.path += names[i];
        step.opened = parent.OpenSubdirectory(names[i], step.directory);
        m_chain.push_back(std::move(step));
        if (m_chain.back().opened != Directory::Opened::Yes)
            return {nullptr, m_chain.back().opened, m_chain.back().path};
    }
    return {m_chain.empty() ? &m_base : &m_chain.back().directory, Directory::Opened::Yes, {}};
}

void RemovalCursor::Release() {
    m_chain.clear();
    m_base = Directory();
    m_baseKey.clear();
    m_baseOpened = Directory::Opened::Failed;
}
