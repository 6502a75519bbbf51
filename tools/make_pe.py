#!/usr/bin/env python3
"""Writes small but real Windows PE DLLs (PE32 and PE32+) with resources.

The sample CD's DirectX redistributable needs a d3drm.dll whose version
resource the program reads, and the tests need PE files whose version
information varies in the ways that matter: languages, code pages, several
translations, none at all, no version resource, no resources, 32 and 64
bits. The output depends only on the arguments, so builds are repeatable.

    make_pe.py d3drm OUT.dll       the redistributable's d3drm.dll
    make_pe.py test-set OUTDIR     the test files, listed in OUTDIR/expected.txt
"""
import os
import struct
import sys

RT_STRING = 6
RT_RCDATA = 10
RT_VERSION = 16

SECTION_ALIGNMENT = 0x1000
FILE_ALIGNMENT = 0x200
HEADERS_SIZE = 0x400
TIMESTAMP = 883612800  # 1 January 1998, so every build writes the same bytes


def align(value, to):
    return (value + to - 1) // to * to


def pad4(data):
    return data + b"\0" * (align(len(data), 4) - len(data))


def utf16z(text):
    return text.encode("utf-16-le") + b"\0\0"


# The version information block: nodes of length, value length, type, key,
# value and children, every part starting on a 32-bit boundary.

def node(key, value=b"", text=False, children=(), value_length=None):
    head_key = pad4(b"\0" * 6 + utf16z(key))[6:]
    body = head_key + pad4(value)
    for child in children:
        body += pad4(child)
    if value_length is None:
        value_length = len(value) // 2 if text else len(value)
    length = 6 + len(body)
    return struct.pack("<HHH", length, value_length, 1 if text else 0) + body


def string_entry(name, value):
    return node(name, utf16z(value), text=True)


def fixed_file_info(version):
    parts = [int(p) if p.isdigit() else 0 for p in version.split(".")[:4]]
    parts += [0] * (4 - len(parts))
    ms = (parts[0] << 16) | (parts[1] & 0xFFFF)
    ls = (parts[2] << 16) | (parts[3] & 0xFFFF)
    return struct.pack("<13I", 0xFEEF04BD, 0x00010000, ms, ls, ms, ls,
                       0x3F, 0, 0x00040004, 2, 0, 0, 0)


def version_block(fixed_version, translations, tables, root_key="VS_VERSION_INFO"):
    """tables: list of (key such as "040904b0", {name: value}) in order."""
    children = []
    if tables is not None:
        string_tables = [node(key, text=True, children=[string_entry(n, v) for n, v in entries.items()])
                         for key, entries in tables]
        children.append(node("StringFileInfo", text=True, children=string_tables))
    if translations is not None:
        pairs = b"".join(struct.pack("<HH", lang, cp) for lang, cp in translations)
        children.append(node("VarFileInfo", text=True, children=[node("Translation", pairs)]))
    return node(root_key, fixed_file_info(fixed_version), children=children)


# The resource section: the directory tree (type, name, language), the data
# entries, then the data, each datum on an 8-byte boundary.

def resource_section(resources, section_rva):
    """resources: {type id: {name id: {language: bytes}}}, numbers only."""
    def directory(ids):
        return struct.pack("<IIHHHH", 0, 0, 4, 0, 0, len(ids))

    types = sorted(resources)
    tables = []  # (kind, payload) in layout order
    size = 16 + 8 * len(types)
    name_dirs = []
    for t in types:
        names = sorted(resources[t])
        name_dirs.append((t, names, size))
        size += 16 + 8 * len(names)
    lang_dirs = []
    for t, names, _ in name_dirs:
        for n in names:
            langs = sorted(resources[t][n])
            lang_dirs.append((t, n, langs, size))
            size += 16 + 8 * len(langs)
    data_entries = []
    for t, n, langs, _ in lang_dirs:
        for lang in langs:
            data_entries.append((t, n, lang, size))
            size += 16
    data_offsets = {}
    for t, n, lang, _ in data_entries:
        size = align(size, 8)
        data_offsets[(t, n, lang)] = size
        size += len(resources[t][n][lang])

    out = bytearray(size)
    out[0:16] = directory(types)
    for i, (t, names, offset) in enumerate(name_dirs):
        struct.pack_into("<II", out, 16 + 8 * i, t, 0x80000000 | offset)
    lang_index = {(t, n): off for t, n, _, off in lang_dirs}
    for t, names, offset in name_dirs:
        out[offset:offset + 16] = directory(names)
        for i, n in enumerate(names):
            struct.pack_into("<II", out, offset + 16 + 8 * i, n, 0x80000000 | lang_index[(t, n)])
    entry_index = {(t, n, lang): off for t, n, lang, off in data_entries}
    for t, n, langs, offset in lang_dirs:
        out[offset:offset + 16] = directory(langs)
        for i, lang in enumerate(langs):
            struct.pack_into("<II", out, offset + 16 + 8 * i, lang, entry_index[(t, n, lang)])
    for (t, n, lang), offset in entry_index.items():
        data = resources[t][n][lang]
        struct.pack_into("<IIII", out, offset, section_rva + data_offsets[(t, n, lang)], len(data), 0, 0)
    for key, offset in data_offsets.items():
        t, n, lang = key
        data = resources[t][n][lang]
        out[offset:offset + len(data)] = data
    return bytes(out)


def build_pe(resources=None, pe32_plus=False):
    """A DLL with one code section and, when given, a resource section."""
    # A DllMain that agrees to every call: mov eax, 1, then return, popping
    # its three arguments on x86 (stdcall); x64 passes them in registers.
    code = b"\xb8\x01\x00\x00\x00" + (b"\xc3" if pe32_plus else b"\xc2\x0c\x00")
    sections = [(b".text", code, 0x60000020)]
    text_rva = SECTION_ALIGNMENT
    rsrc_rva = text_rva + align(len(code), SECTION_ALIGNMENT)
    rsrc = None
    if resources is not None:
        rsrc = resource_section(resources, rsrc_rva)
        sections.append((b".rsrc", rsrc, 0x40000040))

    optional_size = 240 if pe32_plus else 224
    machine = 0x8664 if pe32_plus else 0x14C
    characteristics = 0x2022 if pe32_plus else 0x210E

    raw_pointer = HEADERS_SIZE
    rva = text_rva
    table = b""
    layout = []
    for name, data, flags in sections:
        raw_size = align(len(data), FILE_ALIGNMENT)
        table += struct.pack("<8sIIIIIIHHI", name, len(data), rva, raw_size, raw_pointer,
                             0, 0, 0, 0, flags)
        layout.append((raw_pointer, data))
        raw_pointer += raw_size
        rva += align(len(data), SECTION_ALIGNMENT)
    image_size = rva

    directories = [(0, 0)] * 16
    if rsrc is not None:
        directories[2] = (rsrc_rva, len(rsrc))
    dirs = b"".join(struct.pack("<II", a, s) for a, s in directories)

    if pe32_plus:
        optional = struct.pack("<HBBIIIII", 0x20B, 6, 0, align(len(code), FILE_ALIGNMENT),
                               len(rsrc or b""), 0, text_rva, text_rva)
        optional += struct.pack("<QIIHHHHHHIIIIHHQQQQII", 0x180000000, SECTION_ALIGNMENT,
                                FILE_ALIGNMENT, 4, 0, 0, 0, 4, 0, 0, image_size, HEADERS_SIZE,
                                0, 2, 0, 0x100000, 0x1000, 0x100000, 0x1000, 0, 16)
    else:
        optional = struct.pack("<HBBIIIIII", 0x10B, 6, 0, align(len(code), FILE_ALIGNMENT),
                               len(rsrc or b""), 0, text_rva, text_rva, rsrc_rva)
        optional += struct.pack("<IIIHHHHHHIIIIHHIIIIII", 0x10000000, SECTION_ALIGNMENT,
                                FILE_ALIGNMENT, 4, 0, 0, 0, 4, 0, 0, image_size, HEADERS_SIZE,
                                0, 2, 0, 0x100000, 0x1000, 0x100000, 0x1000, 0, 16)
    optional += dirs
    assert len(optional) == optional_size, len(optional)

    dos = bytearray(0x80)
    dos[0:2] = b"MZ"
    struct.pack_into("<I", dos, 0x3C, 0x80)
    stub = b"This program cannot be run in DOS mode.\r\n$"
    dos[0x40:0x40 + len(stub)] = stub
    coff = struct.pack("<4sHHIIIHH", b"PE\0\0", machine, len(sections), TIMESTAMP, 0, 0,
                       optional_size, characteristics)
    headers = bytes(dos) + coff + optional + table
    assert len(headers) <= HEADERS_SIZE
    out = bytearray(headers + b"\0" * (HEADERS_SIZE - len(headers)))
    for pointer, data in layout:
        out += data + b"\0" * (align(len(data), FILE_ALIGNMENT) - len(data))
    return bytes(out)


US_ENGLISH = 0x0409
UNICODE = 0x04B0


def d3drm():
    version = "4.05.00.0155"
    block = version_block(version, [(US_ENGLISH, UNICODE)],
                          [("040904b0", {"CompanyName": "Sample runtime",
                                         "FileDescription": "Direct3D Retained Mode",
                                         "FileVersion": version,
                                         "InternalName": "d3drm.dll",
                                         "OriginalFilename": "d3drm.dll"})])
    return build_pe({RT_VERSION: {1: {US_ENGLISH: block}}})


def plain_strings():
    return {RT_RCDATA: {101: {US_ENGLISH: b"sample data\0"}}}


def with_version(block, language=US_ENGLISH, extra=True):
    resources = plain_strings() if extra else {}
    resources[RT_VERSION] = {1: {language: block}}
    return resources


def test_set():
    """name -> (bytes, FileVersion the program must read)."""
    files = {}

    def add(name, resources, expected, pe32_plus=False):
        files[name] = (build_pe(resources, pe32_plus), expected)

    us = [(US_ENGLISH, UNICODE)]
    table = lambda key, value: [(key, {"CompanyName": "Sample", "FileVersion": value,
                                       "ProductVersion": "9.9"})]
    add("us_unicode_32.dll", with_version(version_block("4.05.00.0155", us, table("040904b0", "4.05.00.0155"))), "4.05.00.0155")
    add("us_unicode_64.dll", with_version(version_block("6.1.7600.16385", us, table("040904b0", "6.1.7600.16385"))), "6.1.7600.16385", True)
    add("german_ansi_32.dll", with_version(version_block("2.10", [(0x0407, 0x04E4)], table("040704e4", "2.10")), 0x0407), "2.10")
    add("japanese_sjis_64.dll", with_version(version_block("5.0", [(0x0411, 0x03A4)], table("041103a4", "5.00 (Bühne Ω)")), 0x0411), "5.00 (Bühne Ω)", True)
    add("neutral_32.dll", with_version(version_block("1.2", [(0x0000, UNICODE)], table("000004b0", "1.2.3")), 0), "1.2.3")
    add("upper_hex_key_32.dll", with_version(version_block("3.0", us, table("040904B0", "3.0.0.1"))), "3.0.0.1")
    add("first_of_two_translations_32.dll",
        with_version(version_block("7.0", [(0x040C, 0x04E4), (US_ENGLISH, UNICODE)],
                                   table("040904b0", "7.0 english") + table("040c04e4", "7.0 francais"))),
        "7.0 francais")
    add("no_translation_32.dll", with_version(version_block("4.05", None, table("040904b0", "4.05"))), "")
    add("translation_without_table_64.dll",
        with_version(version_block("4.05", [(0x0407, UNICODE)], table("040904b0", "4.05"))), "", True)
    add("no_file_version_32.dll",
        with_version(version_block("1.0", us, [("040904b0", {"ProductVersion": "1.0"})])), "")
    add("empty_file_version_32.dll", with_version(version_block("1.0", us, table("040904b0", ""))), "")
    add("no_string_file_info_32.dll", with_version(version_block("1.0", us, None)), "")
    # The system reads only the version resource numbered 1.
    numbered_102 = plain_strings()
    numbered_102[RT_VERSION] = {102: {US_ENGLISH: version_block("8.0", us, table("040904b0", "8.0"))}}
    add("version_numbered_102_32.dll", numbered_102, "")
    add("no_version_resource_32.dll", plain_strings(), "")
    add("no_version_resource_64.dll", plain_strings(), "", True)
    add("no_resources_32.dll", None, "")
    add("no_resources_64.dll", None, "", True)
    return files


def write(path, data):
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("d3drm", "test-set"):
        sys.exit(__doc__)
    if sys.argv[1] == "d3drm":
        write(sys.argv[2], d3drm())
        return
    out = sys.argv[2]
    lines = []
    for name, (data, expected) in sorted(test_set().items()):
        write(os.path.join(out, name), data)
        lines.append(f"{name}\t{expected}\n")
    with open(os.path.join(out, "expected.txt"), "w", encoding="utf-8") as f:
        f.writelines(lines)


if __name__ == "__main__":
    main()
