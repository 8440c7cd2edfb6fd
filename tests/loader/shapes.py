#!/usr/bin/env python3
"""Lists what tilmak-unpack's manifest says of every chunk, for tlktest: one
line a chunk, its number, kind (the loader's TLK_PICTABLE ... TLK_EXTERN),
place among its kind (-1: not compared), tiles, and for a picture or sprite
its table entry: width in bytes of a plane row, height, orgx, orgy, xl, yl,
xh, yh, shifts (0 elsewhere).

  shapes.py UNPACK PKGDIR LETTER EXT OUT
"""
import json
import subprocess
import sys
import tempfile

KINDS = ["STRUCTPIC", "STRUCTPICM", "STRUCTSPRITE", "BITARRAY", "FONT", "FONTM", "PIC", "PICM", "SPRITE",
         "TILE8", "TILE8M", "TILE16", "TILE16M", "TILE32", "TILE32M", "EXTERN"]
PIXELS_A_BYTE = {"C": 4, "E": 8, "V": 1}
SPRITE = ["orgx", "orgy", "xl", "yl", "xh", "yh", "shifts"]


def main():
    unpack, pkgdir, letter, ext, out = sys.argv[1:6]
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([unpack, "export", pkgdir, "-" + letter, ext, "--out", tmp], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        manifest = json.load(open(tmp + "/manifest.json"))
    lines = []
    for c in manifest["chunks"]:
        kind = "BITARRAY" if c["kind"].endswith("BITARRAY") else c["kind"]
        k = KINDS.index(kind)
        item = -1 if kind == "BITARRAY" else c["item"]
        if kind in ("TILE8", "TILE8M") and "tiles" in c:
            tiles = c["tiles"]
        elif kind.startswith("TILE"):
            tiles = 0 if c["sparse"] else 1
        else:
            tiles = 0
        shape = [0] * 9
        if kind in ("PIC", "PICM", "SPRITE"):
            if c["width"] % PIXELS_A_BYTE[letter]:
                sys.exit("chunk %d: a width of %d pixels is no whole number of bytes" % (c["number"], c["width"]))
            shape = [c["width"] // PIXELS_A_BYTE[letter], c["height"]] + [c.get(f, 0) for f in SPRITE]
        lines.append(" ".join(str(v) for v in [c["number"], k, item, tiles] + shape))
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
