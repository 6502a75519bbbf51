/*
 * Resets the file overrides first, then switches off the palette display, the simulated timer
 * failure, the announcement watcher and the desktop opener's override.
 */
#include "tests/support/OverrideReset.h"

#include "platform/pixels/Display.h"
#include "platform/ui/FrameAccessibility.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/Shell.h"

#include <QString>

#include <optional>

void ResetEveryOverride() {
    ResetFileOverrides();
    platform::SetDisplayUsesPalette(false);
    CFrameWnd::SimulateTimerFailure(false);
    platform::WatchAnnouncements({});
    platform::SetDesktopOpener(std::nullopt);
}
