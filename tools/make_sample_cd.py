#!/usr/bin/env python3
"""Lays out the sample CD beside the program file: bin/, src/ and Awx/.

The layout exercises what the installer must handle on a real disc: demo
folders with nested Release folders, folders named res, Template,
Direct3DAppWiz and RES, program names in upper, lower and mixed case, a
program name without a dot, a read-only file, and a dot-file and a
dot-folder that must never be copied. The output is the same on every run.
"""
import os
import random
import shutil
import stat
import sys


def content(path, size):
    """Deterministic bytes for a file, seeded by its path."""
    rng = random.Random(path)
    if path.lower().endswith("exe"):
        head = b"MZ" + bytes(58) + (64).to_bytes(4, "little")
        return head + bytes(rng.getrandbits(8) for _ in range(max(0, size - len(head))))
    words = ["demo", "frame", "surface", "palette", "sprite", "render", "vertex", "light"]
    text = []
    while sum(len(w) + 1 for w in text) < size:
        text.append(rng.choice(words))
    return (" ".join(text)[:size] + "\n").encode()


FILES = {
    # bin: the programs, some in nested Release folders.
    "bin/Bounce/Release/BOUNCE.EXE": 24576,
    "bin/Bounce/Release/bounce.dat": 4096,
    "bin/Terrain/terrain.exe": 32768,
    "bin/Terrain/Data/height.raw": 65536,
    "bin/Tunnel/Tunnel.Exe": 20480,
    "bin/Tunnel/tunnel.txt": 512,
    "bin/Viewer/viewerexe": 16384,
    "bin/Viewer/viewer.ex": 100,
    "bin/Viewer/notes.exe.txt": 100,
    "bin/.DS_Store": 64,
    # src: the sources, with resource and template folders.
    "src/Bounce/bounce.cpp": 6000,
    "src/Bounce/res/bounce.ico": 766,
    "src/Bounce/Release/bounce.obj": 3000,
    "src/Terrain/terrain.cpp": 9000,
    "src/Terrain/RES/terrain.rc2": 400,
    "src/Tunnel/tunnel.cpp": 7000,
    "src/Tunnel/tunnel.h": 1200,
    "src/Tunnel/Template/newproj.inf": 300,
    "src/Tunnel/Direct3DAppWiz/d3dappwiz.cpp": 5000,
    "src/Viewer/viewer.cpp": 8000,
    "src/.svn/entries": 200,
    "src/.svn/text-base/viewer.cpp.svn-base": 8000,
    # The AppWizard file for Developer Studio.
    "Awx/DDrawAppWiz.awx": 45056,
}

READ_ONLY = ["src/Tunnel/tunnel.h"]
# Hidden and system, kept where the program keeps a file's DOS attributes.
HIDDEN_SYSTEM = ["bin/Bounce/Release/bounce.dat"]
DOS_ATTRIBUTES = "user.DOSATTRIB"
MANAGED = ["bin", "src", "Awx"]
FIXED_TIME = 883612800  # 1 January 1998


def make_writable(root):
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            if not os.path.islink(path):
                os.chmod(path, os.stat(path).st_mode | stat.S_IWUSR)


def main():
    cd = sys.argv[1]
    os.makedirs(cd, exist_ok=True)
    for top in MANAGED:
        path = os.path.join(cd, top)
        if os.path.exists(path):
            make_writable(path)
            shutil.rmtree(path)
    for relative, size in sorted(FILES.items()):
        path = os.path.join(cd, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content(relative, size))
        os.utime(path, (FIXED_TIME, FIXED_TIME))
    for relative in HIDDEN_SYSTEM:
        path = os.path.join(cd, relative)
        try:
            os.setxattr(path, DOS_ATTRIBUTES, b"0x6")
        except OSError as error:
            print(f"warning: {relative} cannot be made hidden and system: {error}")
    for relative in READ_ONLY:
        path = os.path.join(cd, relative)
        os.chmod(path, 0o444)


if __name__ == "__main__":
    main()
