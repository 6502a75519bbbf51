// Two tests that must run in one process, in this order: the first leaves
// every override it can observe set, as a test that forgets its clean-up
// would; the second must find each one back as the program starts.
#include "platform/base/AtomicFile.h"
#include "platform/base/AtomicReplacement.h"
#include "platform/base/MachineDirectory.h"
#include "platform/files/FileSystem.h"
#include "platform/files/WorkerThreads.h"
#include "platform/formats/Resources.h"
#include "platform/pixels/Display.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/WinApp.h"

#include "tests/support/TempMachine.h"

#include <gmock/gmock.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Whether a fresh window may start a timer.
bool TimersWork() {
    auto frame = std::make_unique<CFrameWnd>();
    const std::string cls = AfxRegisterWndClass(win::CS_HREDRAW | win::CS_VREDRAW, win::IDC_ARROW,
                                                win::COLOR_WINDOW + 1);
    EXPECT_TRUE(frame->Create(cls, "Frame", win::WS_BORDER, win::RECT{0, 0, 64, 48}));
    // SetTimer gives 0 when no timer could be started.
    return frame->SetTimer(1, 1000) != 0;
}

// One setting: how to leave it changed, and how to see from outside that it is not changed. The
// second test calls only atItsDefault, so that must not depend on leave having run in the same
// test.
struct Override {
    const char* what;
    std::function<void()> leave;
    std::function<bool()> atItsDefault;
};

// The values are ones a default is unlikely to have, such as 12345 free bytes or 97 threads, so a
// leak cannot pass for a default. The file name is compared in its Windows form: "/leaked/setup"
// reads back as "Z:\leaked\setup".
std::vector<Override> Overrides() {
    return {
        {"the program's file name", [] { platform::OverrideModuleFileName("/leaked/setup"); },
         [] { return win::GetModuleFileName() != "Z:\\leaked\\setup"; }},
        {"a drive's free space", [] { platform::OverrideDiskFreeBytes('C', 12345); },
         [] { return win::GetDiskFreeBytes("C:\\") != std::optional<std::uint64_t>(12345); }},
        {"the worker threads", [] { platform::OverrideWorkerThreads(97); },
         [] { return platform::WorkerThreads() != 97; }},
        {"a resource",
         [] { platform::OverrideResource("LEAK", "ED", std::vector<std::uint8_t>{1}); },
         [] { return !platform::FindResource("LEAK", "ED"); }},
        {"a palette display", [] { platform::SetDisplayUsesPalette(true); },
         [] { return !platform::DisplayUsesPalette(); }},
        {"a replacement's sync",
         [] {
             // Fails as fsync would, with -1 and errno set. The probe write below then fails while
             // this is in place and succeeds once it is gone.
             platform::OverrideReplacementSync([](int) {
                 errno = EIO;
                 return -1;
             });
         },
         [] { return platform::WriteFileAtomically(platform::MachineDirectory() / "probe", "x"); }},
        {"failing timers", [] { CFrameWnd::SimulateTimerFailure(true); },
         [] { return TimersWork(); }},
    };
}

// Proves that each override really shows through its check. Without that, the second test could
// pass with checks that notice nothing.
TEST(OverrideReset, ATestLeavesEveryOverrideSet) {
    // Gives the probe file a temporary machine directory to be written to.
    TempMachine machine;
    for (const Override& o : Overrides()) {
        // Each one is checked right after it is set, and all stay set when the test ends.
        o.leave();
        EXPECT_FALSE(o.atItsDefault()) << o.what << ": the override does not show";
    }
}

// Means something only after the test above in the same process, with the reset run between the
// two. Run alone it finds nothing left behind and passes.
TEST(OverrideReset, TheNextTestFindsEachAsTheProgramStarts) {
    TempMachine machine;
    for (const Override& o : Overrides())
        EXPECT_TRUE(o.atItsDefault()) << o.what << " leaked from the test before";
}

} // namespace
