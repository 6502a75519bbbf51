#pragma once

#include "platform/base/LastError.h"
#include "platform/base/Result.h"

#include <cstdio>

// Says why the record could not be written, from the failed call's own
// result, and gives the tool's exit status.
inline int ReportRecordFailure(const platform::Result& failed) {
    std::fprintf(stderr, "the record could not be written: %s",
                 win::FormatMessage(failed.Error()).c_str());
    return 1;
}
