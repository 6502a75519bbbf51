#!/usr/bin/env python3
"""Reads the FileVersion of PE files as the program must, with pefile.

pefile parses the structures; this script then follows the lookup the
program makes: the first translation of "\\VarFileInfo\\Translation", then
"\\StringFileInfo\\<language><code page>\\FileVersion", keys compared
without regard to case. Prints a JSON object: file name -> version text.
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


def file_version(path):
    pe = pefile.PE(path, fast_load=True)
    pe.parse_data_directories(
        directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
    infos = getattr(pe, "FileInfo", None)
    if not infos:
        return ""
    info = infos[0]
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


def main():
    result = {}
    for path in sys.argv[1:]:
        try:
            result[path] = file_version(path)
        except pefile.PEFormatError:
            result[path] = ""
    json.dump(result, sys.stdout)


if __name__ == "__main__":
    main()
