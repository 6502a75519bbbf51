/*
 * Keeps one Windows error code for each thread, words such codes in English and translates errno
 * values into them. ErrorFromErrno only computes its answer. SetLastError alone writes the stored
 * code, and both Fail helpers go through it, so platform::Result can map an errno without touching
 * the thread's last error. The text functions work from the code they are given and don't read the
 * stored one.
 */
#include "platform/base/LastError.h"

#include <cerrno>
#include <cstdio>

namespace win {

namespace {
// A failure on a worker thread is invisible to the thread that started it, so a code that must
// cross threads has to be handed over as a value.
thread_local DWORD t_lastError = ERROR_SUCCESS;
}

DWORD GetLastError() {
    return t_lastError;
}

void SetLastError(DWORD code) {
    t_lastError = code;
}

std::string MessageText(DWORD code) {
    std::string text = FormatMessage(code);
    // Strips every trailing CR and LF, so "Access is denied.\r\n" becomes "Access is denied." with
    // its period kept. The empty check comes first because back() on an empty string is undefined.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

std::string FormatMessage(DWORD code) {
    // Stays null for a code without a sentence here, which selects the numbered fallback below.
    const char* text = nullptr;
    switch (code) {
    case ERROR_SUCCESS:
        text = "The operation completed successfully.";
        break;
    case ERROR_FILE_NOT_FOUND:
        text = "The system cannot find the file specified.";
        break;
    case ERROR_PATH_NOT_FOUND:
        text = "The system cannot find the path specified.";
        break;
    case ERROR_ACCESS_DENIED:
        text = "Access is denied.";
        break;
    case ERROR_INVALID_HANDLE:
        text = "The handle is invalid.";
        break;
    case ERROR_NOT_ENOUGH_MEMORY:
        text = "Not enough storage is available to process this command.";
        break;
    case ERROR_INVALID_DRIVE:
        text = "The system cannot find the drive specified.";
        break;
    case ERROR_NO_MORE_FILES:
        text = "There are no more files.";
        break;
    case ERROR_WRITE_PROTECT:
        text = "The media is write protected.";
        break;
    case ERROR_NOT_READY:
        text = "The device is not ready.";
        break;
    case ERROR_WRITE_FAULT:
        text = "The system cannot write to the specified device.";
        break;
    case ERROR_READ_FAULT:
        text = "The system cannot read from the specified device.";
        break;
    case ERROR_SHARING_VIOLATION:
        text = "The process cannot access the file because it is being used by another process.";
        break;
    case ERROR_HANDLE_DISK_FULL:
        text = "The disk is full.";
        break;
    case ERROR_NOT_SUPPORTED:
        text = "The request is not supported.";
        break;
    case ERROR_CANCELLED:
        text = "The operation was canceled by the user.";
        break;
    case ERROR_BAD_NETPATH:
        text = "The network path was not found.";
        break;
    case ERROR_FILE_EXISTS:
        text = "The file exists.";
        break;
    case ERROR_INVALID_PARAMETER:
        text = "The parameter is incorrect.";
        break;
    case ERROR_DISK_FULL:
        text = "There is not enough space on the disk.";
        break;
    case ERROR_INVALID_NAME:
        text = "The filename, directory name, or volume label syntax is incorrect.";
        break;
    case ERROR_MOD_NOT_FOUND:
        text = "The specified module could not be found.";
        break;
    case ERROR_PROC_NOT_FOUND:
        text = "The specified procedure could not be found.";
        break;
    case ERROR_DIR_NOT_EMPTY:
        text = "The directory is not empty.";
        break;
    case ERROR_BAD_PATHNAME:
        text = "The specified path is invalid.";
        break;
    case ERROR_ALREADY_EXISTS:
        text = "Cannot create a file when that file already exists.";
        break;
    case ERROR_FILENAME_EXCED_RANGE:
        text = "The filename or extension is too long.";
        break;
    case ERROR_DIRECTORY:
        text = "The directory name is invalid.";
        break;
    case ERROR_BADDB:
        text = "The configuration registry database is corrupt.";
        break;
    case ERROR_BADKEY:
        text = "The configuration registry key is invalid.";
        break;
    case ERROR_REGISTRY_IO_FAILED:
        text = "The configuration registry file could not be read.";
        break;
    case ERROR_CANTWRITE:
        text = "The configuration registry key could not be written.";
        break;
    case ERROR_KEY_DELETED:
        text = "Illegal operation attempted on a registry key that has been marked for deletion.";
        break;
    case ERROR_RESOURCE_DATA_NOT_FOUND:
        text = "The specified image file did not contain a resource section.";
        break;
    case ERROR_RESOURCE_TYPE_NOT_FOUND:
        text = "The specified resource type cannot be found in the image file.";
        break;
    case ERROR_RESOURCE_NAME_NOT_FOUND:
        text = "The specified resource name cannot be found in the image file.";
        break;
    default:
        break;
    }
    // The line break is added in one place, so the sentences in the switch must not carry their
    // own.
    if (text)
        return std::string(text) + "\r\n";
    // The longest result, for 4294967295, takes 27 characters and the terminating NUL, so it fits.
    char buffer[64];
    // DWORD is a 32-bit type while %lu reads an unsigned long, so the cast is needed to make the
    // argument match.
    std::snprintf(buffer, sizeof buffer, "Unknown error %lu.\r\n",
                  static_cast<unsigned long>(code));
    return buffer;
}

// Several errno values share one code, so the errno can't be recovered from the result.
// `missingIsPath` matters only for ENOENT and `transfer` only for EIO.
DWORD ErrorFromErrno(int err, bool missingIsPath, Transfer transfer) {
    switch (err) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return missingIsPath ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
    // Something on the way is not a directory, so this is path not found whatever `missingIsPath`
    // says.
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    // Gives 183, not ERROR_FILE_EXISTS (80); a caller testing for an existing name must compare
    // with the former.
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EBUSY:
    case ETXTBSY:
        return ERROR_SHARING_VIOLATION;
    case EIO:
        // Writing is the default, so a reader has to pass Reading to get 30 instead of 29.
        return transfer == Transfer::Reading ? ERROR_READ_FAULT : ERROR_WRITE_FAULT;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case ENOMEDIUM:
        return ERROR_NOT_READY;
    // An errno not listed, such as ELOOP or EXDEV, still becomes a failure: only 0 maps to
    // ERROR_SUCCESS.
    default:
        return ERROR_ACCESS_DENIED;
    }
}

// Returns FALSE even for an `err` of 0, which would store ERROR_SUCCESS, so call it only after a
// real failure.
BOOL FailWithErrno(int err, bool missingIsPath, Transfer transfer) {
    SetLastError(ErrorFromErrno(err, missingIsPath, transfer));
    return FALSE;
}

// For failures the caller finds by its own checks, with no errno behind them.
BOOL Fail(DWORD code) {
    SetLastError(code);
    return FALSE;
}

} // namespace win
