/*
 * Holds one process-wide flag, false until set, in an atomic so threads can share it.
 */
#include "platform/pixels/Display.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<bool> g_usesPalette{false};
}

bool DisplayUsesPalette() {
    return g_usesPalette.load();
}
void SetDisplayUsesPalette(bool usesPalette) {
    g_usesPalette.store(usesPalette);
}

} // namespace platform
