#pragma once

namespace platform {

// What the display can do that pictures care about. Today's displays show
// every colour directly and use no palettes; tests (and anyone curious) can
// make the program believe it runs on a 256-colour palette display, where
// pictures build palettes and are shown in their colours.
bool DisplayUsesPalette();
void SetDisplayUsesPalette(bool usesPalette);

} // namespace platform
