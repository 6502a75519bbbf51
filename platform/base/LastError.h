#pragma once

#include "platform/base/WinTypes.h"

#include <string>

namespace win {

// The calling thread's last error code, as every platform call leaves it.
DWORD GetLastError();
void SetLastError(DWORD code);

// Our own plain-English text for an error code, in the shape the system's
// message table gives it (a sentence ending in a period and a line break).
std::string FormatMessage(DWORD code);
// The same sentence without its line break, as a message box shows it.
std::string MessageText(DWORD code);

// Which way a failed call was moving data: the same I/O error is the
// device's read fault while reading (a bad sector of the CD) and its write
// fault while writing.
enum class Transfer { Writing, Reading };

// Maps an errno value to the Windows code the same failure gives there.
// `missingIsPath` says whether a missing component was a directory on the
// way (path not found) rather than the final name (file not found).
DWORD ErrorFromErrno(int err, bool missingIsPath = false, Transfer transfer = Transfer::Writing);

// Sets the last error from errno and returns FALSE, for one-line failures.
BOOL FailWithErrno(int err, bool missingIsPath = false, Transfer transfer = Transfer::Writing);
BOOL Fail(DWORD code);

} // namespace win
