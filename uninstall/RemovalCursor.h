#pragma once

#include "platform/files/Directory.h"

#include <string>
#include <vector>

// Goes down from a base directory to the directories a removal works in,
// holding open only the chain from the base to the current one, so the
// entries of one directory cost one descent together and the next
// directory's descent starts from what the two paths share. The base is
// opened by its Windows path without following a link; below it, every step
// is one name, never through a link and never onto another file system:
// a folder that became a link, or a mount planted inside, stops the
// descent there and is reported with its path.
class RemovalCursor {
public:
    struct Reached {
        platform::Directory* directory = nullptr; // the one asked for, when reached
        platform::Directory::Opened opened = platform::Directory::Opened::Yes;
        std::string blocked; // otherwise: the path of the directory that stopped the descent
    };

    // The directory `names` below the base `base` (a normalised Windows path).
    Reached Reach(const std::string& base, const std::vector<std::string>& names);

    // Lets go of everything held open.
    void Release();

private:
    struct Step {
        std::string key; // the name, case-folded
        std::string path;
        platform::Directory directory;
        platform::Directory::Opened opened = platform::Directory::Opened::Yes;
    };
    std::string m_baseKey;
    std::string m_basePath;
    platform::Directory m_base;
    platform::Directory::Opened m_baseOpened = platform::Directory::Opened::Failed;
    std::vector<Step> m_chain;
};
