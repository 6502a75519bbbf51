/*
 * Puts the process-wide overrides of the file, resource and replacement calls back to their
 * defaults, without needing any window code.
 */
#include "tests/support/OverrideReset.h"

#include "platform/base/AtomicReplacement.h"
#include "platform/files/Directory.h"
#include "platform/files/FileCopy.h"
#include "platform/files/FileSystem.h"
#include "platform/files/WorkerThreads.h"
#include "platform/formats/Resources.h"

#include <optional>

void ResetFileOverrides() {
    platform::OverrideModuleFileName({});
    // Free space and time granularity are overridden per drive letter, so each of the 26 letters
    // is reset.
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        platform::OverrideDiskFreeBytes(letter, std::nullopt);
        platform::OverrideTimeGranularity(letter, std::nullopt);
    }
    platform::UseUnnamedFiles(true);
    platform::OverrideWorkerThreads(std::nullopt);
    platform::ClearResourceOverrides();
    platform::OverrideReplacementSync({});
}
