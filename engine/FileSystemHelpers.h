#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>
#include <string_view>

// The full Windows path of the running program file.
std::string GetModulePath();

// The program directory: the program file's path cut at its last backslash.
// Started from the CD it is the CD's root, which holds "bin", "src" and "Awx".
std::string GetProgramDirectory();

// TRUE when anything (a file or a directory) is found for the path.
BOOL FileExists(std::string_view path);

// Sizes and counts are 64-bit: with 32 bits a drive with more than 2 GB
// free wraps to a negative number and the destination page would refuse it.

// Adds the size of every file beneath `directory`, at any depth, to `total`.
BOOL GetDirectorySize(const std::string& directory, std::int64_t& total);

// The bytes an installation needs: the program directory's Bin, Src and Awx trees.
std::int64_t GetInstallSize();

// The free bytes on the drive with this letter (either case); 0 when the
// drive cannot be asked.
std::int64_t GetDriveFreeSpace(char driveLetter);

// Adds to `count` the files beneath `directory`, at any depth, whose names
// end in `extension` (three characters, any letter case), or all files when
// the extension is empty.
BOOL CountFiles(const std::string& directory, std::string_view extension, std::int64_t& count);

// Whether a name's last three characters (the whole name when shorter) equal
// `extension` without regard to case; every name does for an empty one.
bool EndsInExtension(std::string_view name, std::string_view extension);
