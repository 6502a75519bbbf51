#include "platform/base/LastError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

using win::Transfer;

// An I/O error is the device's read fault when the call read and its write
// fault when it wrote; every other errno means the same either way.
TEST(LastErrorTest, AnIoErrorIsAReadOrAWriteFaultAsTheCallWent) {
    struct Row {
        int err;
        Transfer transfer;
        DWORD error;
        const char* text;
    } rows[] = {
        {EIO, Transfer::Reading, win::ERROR_READ_FAULT,
         "The system cannot read from the specified device.\r\n"},
        {EIO, Transfer::Writing, win::ERROR_WRITE_FAULT,
         "The system cannot write to the specified device.\r\n"},
        {ENOSPC, Transfer::Reading, win::ERROR_DISK_FULL,
         "There is not enough space on the disk.\r\n"},
        {ENOSPC, Transfer::Writing, win::ERROR_DISK_FULL,
         "There is not enough space on the disk.\r\n"},
        {EACCES, Transfer::Reading, win::ERROR_ACCESS_DENIED, "Access is denied.\r\n"},
        {ENOENT, Transfer::Writing, win::ERROR_FILE_NOT_FOUND,
         "The system cannot find the file specified.\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(std::strerror(row.err)) +
                     (row.transfer == Transfer::Reading ? " reading" : " writing"));
        EXPECT_EQ(win::ErrorFromErrno(row.err, false, row.transfer), row.error);
        win::SetLastError(0);
        EXPECT_FALSE(win::FailWithErrno(row.err, false, row.transfer));
        EXPECT_EQ(win::GetLastError(), row.error);
        EXPECT_EQ(win::FormatMessage(row.error), row.text);
    }
    // A call that says nothing changes what a disk holds: the write fault.
    EXPECT_EQ(win::ErrorFromErrno(EIO), win::ERROR_WRITE_FAULT);
}

} // namespace
