#!/usr/bin/env python3
"""Reads the version information of PE files with pefile, for comparison.

pefile parses the structures; this script then follows the lookup the
program makes: the version resource numbered 1 (the only one the system
reads), the first translation of "\\VarFileInfo\\Translation", then
"\\StringFileInfo\\<language><code page>\\FileVersion", keys compared
without regard to case.

Prints a JSON object, one entry per file:
  "version":  the FileVersion the program must read ("" for none);
  "number":   the number of the first version resource (null for none);
  "strings":  every string of that resource as "<table>\\<name>": value.
"""
import json
import struct
import sys

import pefile


def first_translation(pe, info):
    for block in info:
        if not block.Key.lower().startswith(b"varfileinfo"):
            continue
        for var in getattr(block, "Var", []):
            key = next(iter(getattr(var, "entry", {})), b"")
            if key.lower() != b"translation" or var.ValueLength < 4:
                continue
            # pefile keeps only the last pair; the first is read here.
            offset = var.get_file_offset() + ((6 + 2 * (len(key) + 1) + 3) & ~3)
            return struct.unpack_from("<HH", pe.__data__, offset)
        return None
    return None


def file_version(pe, info):
    translation = first_translation(pe, info)
    if translation is None:
        return ""
    key = ("%04x%04x" % translation).encode()
    for block in info:
        if not block.Key.lower().startswith(b"stringfileinfo"):
            continue
        for table in getattr(block, "StringTable", []):
            if table.LangID.lower() != key:
                continue
            for name, value in table.entries.items():
                if name.lower() == b"fileversion":
                    return value.decode("utf-8", "replace")
            return ""
        return ""
    return ""


def first_version_number(pe):
    """The number of the first version resource. pefile parses only that
    one (all its languages, into pe.FileInfo); numbers are stored in
    ascending order, so it is number 1 whenever the file has that."""
    root = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for entry in root.entries if root else []:
        if entry.id == pefile.RESOURCE_TYPE["RT_VERSION"] and hasattr(entry, "directory"):
            names = entry.directory.entries
            return names[0].id if names else None
    return None


def describe(path):
    pe = pefile.PE(path, fast_load=True)
    pe.parse_data_directories(
        directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
    infos = getattr(pe, "FileInfo", [])
    result = {"version": "", "number": first_version_number(pe), "strings": {}}
    if not infos or result["number"] is None:
        return result
    for block in infos[0]:
        for table in getattr(block, "StringTable", []):
            for name, value in table.entries.items():
                result["strings"][table.LangID.decode("ascii", "replace") + "\\" +
                                  name.decode("ascii", "replace")] = value.decode("utf-8", "replace")
    if result["number"] == 1:
        result["version"] = file_version(pe, infos[0])
    return result


def main():
    result = {}
    for path in sys.argv[1:]:
        try:
            result[path] = describe(path)
        except pefile.PEFormatError:
            result[path] = {"version": "", "number": None, "strings": {}}
    json.dump(result, sys.stdout)


if __name__ == "__main__":
    main()
