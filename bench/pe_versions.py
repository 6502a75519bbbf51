#!/usr/bin/env python3
"""Prints the FileVersion of every file that version_tool (lines of
"PATH<TAB>VERSION") or the pefile peer (one or more JSON objects, one per
run of it) reported, as sorted "PATH<TAB>VERSION" lines, so that the two
readers' answers can be compared.

usage: pe_versions.py OUTPUT-FILE
"""
import json
import sys

text = open(sys.argv[1], encoding="utf-8", errors="replace").read()
versions = {}
if text.lstrip().startswith("{"):
    decoder = json.JSONDecoder()
    at = 0
    while True:
        while at < len(text) and text[at].isspace():
            at += 1
        if at == len(text):
            break
        found, at = decoder.raw_decode(text, at)
        versions.update({path: entry["version"] for path, entry in found.items()})
else:
    for line in text.splitlines():
        path, _, version = line.partition("\t")
        versions[path] = version
for path in sorted(versions):
    print(f"{path}\t{versions[path]}")
