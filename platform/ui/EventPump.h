#pragma once

namespace platform {

// Long work runs on the UI thread inside a timer handler of a modal dialog.
// Call this between its steps (a dialog hands it to its platform::LongWork):
// pending paints, timers (an animation's frames) and other posted events are
// handled, while mouse and keyboard input waits until the work is done, as it
// would on the original platform.
void PumpPaintAndTimers();

} // namespace platform
