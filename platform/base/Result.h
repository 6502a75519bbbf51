#pragma once

#include "platform/base/LastError.h"
#include "platform/base/WinTypes.h"

namespace platform {

// Whether a call of the plain platform code succeeded, and if not the
// Windows error that says why. The code travels with the result, so a
// caller, or a worker thread handing its work back, never has to read it
// from the thread's last error, nor save and restore it around a call that
// is nobody's business. Only the Windows-style calls put it there
// (SetLastError), because the program reads it there after them.
class [[nodiscard]] Result {
public:
    constexpr Result() = default; // success
    // A failure; `code` is never ERROR_SUCCESS.
    static constexpr Result Failure(DWORD code) { return Result(code); }
    // The failure an errno gives, as win::ErrorFromErrno maps it.
    static Result FromErrno(int err, bool missingIsPath = false,
                            win::Transfer transfer = win::Transfer::Writing) {
        return Result(win::ErrorFromErrno(err, missingIsPath, transfer));
    }

    constexpr explicit operator bool() const { return m_error == win::ERROR_SUCCESS; }
    constexpr DWORD Error() const { return m_error; }

    // For a Windows-style call: the code becomes the thread's last error
    // (ERROR_SUCCESS for a success), and TRUE or FALSE is returned.
    BOOL SetLastError() const {
        win::SetLastError(m_error);
        return m_error == win::ERROR_SUCCESS;
    }

private:
    constexpr explicit Result(DWORD code) : m_error(code) {}
    DWORD m_error = win::ERROR_SUCCESS;
};

// What a call that tells several outcomes apart found (opened, missing, a
// link in the way, ...), with the Windows error that goes with it:
// ERROR_SUCCESS where the outcome is no failure.
template <typename Kind> struct [[nodiscard]] Outcome {
    Kind kind{};
    DWORD error = win::ERROR_SUCCESS;

    friend constexpr bool operator==(const Outcome& outcome, Kind kind) {
        return outcome.kind == kind;
    }
};

} // namespace platform
