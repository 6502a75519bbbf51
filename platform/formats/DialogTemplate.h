#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One control of a dialog template, as the resource script gives it. The
// rectangle is in dialog units. `kind` is the resource compiler's keyword
// (LTEXT, RTEXT, CTEXT, EDITTEXT, PUSHBUTTON, DEFPUSHBUTTON, GROUPBOX,
// AUTOCHECKBOX) or CONTROL, in which case `className` names the window class
// ("SysTreeView32", "msctls_progress32", "SysAnimate32", "Static").
struct ControlTemplate {
    int id = -1; // -1: IDC_STATIC
    std::string kind;
    std::string className;
    std::string text;
    int x = 0, y = 0, cx = 0, cy = 0;
    std::vector<std::string> styles; // "WS_DISABLED", "ES_AUTOHSCROLL", "NOT WS_VISIBLE", ...

    bool HasStyle(std::string_view style) const;
};

struct DialogTemplate {
    int id = 0;
    std::string caption;
    int cx = 0, cy = 0; // dialog units
    int pointSize = 8;
    std::string fontName = "MS Sans Serif";
    std::vector<std::string> styles; // "WS_CHILD" marks a property page
    std::vector<ControlTemplate> controls;
};

// The template with this number from the program's resource script (the
// resource SCRIPT/DIALOGS, a JSON document). Nothing when the script or the
// template is missing or malformed; the last error says which.
std::optional<DialogTemplate> FindDialogTemplate(int id);

// Reads one template from a script's bytes (exposed for tests and fuzzing).
std::optional<DialogTemplate> ParseDialogTemplate(std::string_view script, int id);

} // namespace platform
