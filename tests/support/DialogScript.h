#pragma once

#include "platform/Resources.h"

#include <cstdint>
#include <string_view>
#include <vector>

// Puts a resource script of the test's own dialog templates in place of the
// program's for as long as it lives, so a test can build windows from
// templates made for it.
class DialogScript {
public:
    explicit DialogScript(std::string_view script) {
        platform::OverrideResource("SCRIPT", "DIALOGS",
                                   std::vector<std::uint8_t>(script.begin(), script.end()));
    }
    ~DialogScript() { platform::ClearResourceOverrides(); }
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;
};
