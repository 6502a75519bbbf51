#pragma once

#include "platform/files/Directory.h"
#include "platform/files/WinPath.h"

#include <string>
#include <string_view>
#include <vector>

// Goes down from a base directory to the directories a removal works in,
// holding open only the chain from the base to the current one, so the
// entries of one directory cost one descent together and the next
// directory's descent starts from what the two paths share. The base is
// opened by its Windows path without following a link (a mount on the way
// to it, or at it, is crossed: the user put the base there); below it,
// every step is one name, never through a link and never onto another file
// system: a folder that became a link, or a mount planted inside, stops the
// descent there and is reported with its path.
class RemovalCursor {
public:
    struct Reached {
        platform::Directory* directory = nullptr; // the one asked for, when reached
        platform::Directory::Opened opened = platform::Directory::Opened::Yes;
        std::string blocked; // otherwise: the path of the directory that stopped the descent
        DWORD error = 0;     // and the error it failed with
    };

    // The directory `names` below the base `base`.
    Reached Reach(const platform::WinPath& base, const std::vector<std::string_view>& names);

    // Lets go of everything held open.
    void Release();

private:
    struct Step {
        std::string name;
        std::string path;
        platform::Directory directory;
        platform::Directory::Opened opened = platform::Directory::Opened::Yes;
        DWORD error = 0;
    };
    platform::WinPath m_basePath;
    platform::Directory m_base;
    platform::Directory::Opened m_baseOpened = platform::Directory::Opened::Failed;
    DWORD m_baseError = 0;
    std::vector<Step> m_chain;
};
