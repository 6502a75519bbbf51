#pragma once

#include <optional>

namespace platform {

// The threads a long file operation (a copy, a removal) hands its files to:
// one for each processor the program may use, none where it may use only
// one, as a second thread there only takes turns with the first.
int WorkerThreads();
// For tests and benchmarks (nothing: as the machine has).
void OverrideWorkerThreads(std::optional<int> threads);

} // namespace platform
