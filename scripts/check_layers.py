#!/usr/bin/env python3
"""Checks that the includes of src/ only point down the layers.

Every `#include "folder/file"` of a file in src/<folder>/ must name its own
folder or one the table below allows. Each include against the direction is
reported with its file and line, and the exit status is 1.

    check_layers.py [SRC]      (default: the src/ beside this script's folder)
"""
import re
import sys
from pathlib import Path

# What each folder of src/ may include besides itself: a folder, or a single
# header of one. The program's layers, from the top: driver, output, grab,
# screen and store (screen above store), huffman, core, platform. The
# libraries of CMakeLists.txt link in the same direction.
ALLOWED = {
    "driver": ["output", "grab", "screen", "store", "huffman", "core", "platform"],
    "output": ["grab", "screen", "store", "huffman", "core", "platform"],
    "grab": ["screen", "store", "huffman", "core", "platform"],
    "screen": ["store", "huffman", "core", "platform", "pngfile"],
    "store": ["huffman", "core", "platform"],
    "huffman": ["core/types.h", "core/littleendian.h"],
    "core": ["platform"],
    "platform": [],
    # Beside the program's layers.
    "presenter": ["core", "platform", "pngfile"],
    # Its forwarders load the module through the platform's loader.
    "pngfile": ["platform/module.h"],
    # tilmak-unpack: the decoder, core's kind and adapter tables and its reader
    # of palette files, never the console.
    "unpack": ["huffman", "core/types.h", "core/kinds.h", "core/adapters.h", "core/pagerules.h",
               "core/littleendian.h", "core/palettefile.h", "platform", "pngfile"],
    # main.cpp: it installs the presenters.
    "": ["driver", "platform", "presenter"],
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCES = {".h", ".hpp", ".cpp", ".cc"}


def allowed(folder, target):
    header_folder = target.split("/", 1)[0]
    if header_folder == folder:
        return True
    return any(target == a or header_folder == a for a in ALLOWED[folder])


def check(src):
    faults = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in SOURCES or not path.is_file():
            continue
        rel = path.relative_to(src)
        folder = rel.parts[0] if len(rel.parts) > 1 else ""
        shown = f"src/{rel.as_posix()}"
        if folder not in ALLOWED:
            faults.append(f"{shown}: the folder '{folder}' has no place in the layers of check_layers.py")
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m or "/" not in m.group(1):
                continue
            target = m.group(1)
            if not allowed(folder, target):
                may = ", ".join(ALLOWED[folder]) or "nothing outside itself"
                name = folder or "src/"
                faults.append(f"{shown}:{number}: {name} must not include \"{target}\" ({name} may include {may})")
    return faults


def main():
    src = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "src"
    if not src.is_dir():
        print(f"check_layers.py: no folder {src}", file=sys.stderr)
        return 2
    faults = check(src)
    for f in faults:
        print(f)
    if faults:
        print(f"{len(faults)} include(s) against the layers", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
