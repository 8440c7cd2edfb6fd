#!/usr/bin/env python3
"""Holds docs/chunks.md against the program.

  chunks_page.py BUILD SOURCE

The page's tile length table against src/core/kinds.h, then against the
chunks tilmak writes for the example project with every adapter (each tile,
the TILE8 sets, the tables, the fonts, the -BIT arrays), and the page's
object module names against the modules -OBJ writes. Exit status 0 when all
hold.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

ADAPTERS = "CEV"
BLOCKS = {"C": 1, "E": 4, "V": 1}
PIXELS = {"C": 4, "E": 8, "V": 1}
TILEKINDS = ["TILE8", "TILE8M", "TILE16", "TILE16M", "TILE32", "TILE32M"]

faults = []


def fault(text):
    faults.append(text)


def page_lengths(page):
    """The length table: kind -> {adapter letter: bytes}."""
    rows = {}
    for line in page.split("\n"):
        m = re.match(r"^\|\s*(TILE\d+M?)\s*\|\s*(\d+)\s*\|\s*(\d+)\s*\|\s*(\d+)\s*\|\s*$", line)
        if m:
            rows[m.group(1)] = dict(zip(ADAPTERS, (int(m.group(i)) for i in (2, 3, 4))))
    return rows


def source_lengths(kinds_h):
    """datakinds' graphlen columns (CGA, EGA, VGA) of the tile kinds."""
    rows = {}
    for m in re.finditer(r'\{"(TILE\d+M?)",\s*"[^"]*",\s*\{(\d+),\s*(\d+),\s*(\d+),\s*\d+\}', kinds_h):
        rows[m.group(1)] = dict(zip(ADAPTERS, (int(m.group(i)) for i in (2, 3, 4))))
    return rows


def page_modules(page):
    """The object module table: adapter letter -> (head file, head name, dict file, dict name)."""
    rows = {}
    for line in page.split("\n"):
        m = re.match(r"^\|\s*(CGA|EGA|VGA)\s*\|\s*`([^`]+)`\s*\|\s*`([^`]+)`\s*\|\s*`([^`]+)`\s*\|\s*`([^`]+)`\s*\|", line)
        if m:
            rows[m.group(1)[0]] = m.groups()[1:]
    return rows


def run(cmd, cwd):
    p = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True, errors="replace",
                       stdin=subprocess.DEVNULL, timeout=600)
    if p.returncode != 0:
        raise SystemExit(f"{' '.join(cmd)} in {cwd}: status {p.returncode}\n{p.stdout}{p.stderr}")
    return p.stdout


def defines(folder, letter):
    out = {}
    with open(os.path.join(folder, f"GFX{letter}_DEM.H"), encoding="latin-1") as f:
        for line in f:
            m = re.match(r"#define\s+(\w+)\s+(-?\d+)\s*$", line)
            if m:
                out[m.group(1)] = int(m.group(2))
    return out


def chunks(folder, unpack, data):
    """tilmak-unpack chunks: [(number, decoded, flag, bytes)]."""
    out = run([unpack, "chunks", "--data", data], folder)
    with open(data, "rb") as f:
        blob = f.read()
    rows, at = [], 0
    for line in out.split("\n"):
        w = line.split()
        if len(w) != 5:
            continue
        n, dec, flag = int(w[0]), int(w[3]), w[4]
        rows.append((n, dec, flag, blob[at:at + dec]))
        at += dec
    if at != len(blob):
        fault(f"{folder}: the decoded chunks are {at} bytes, --data wrote {len(blob)}")
    return rows


def words(b):
    return [b[i] | b[i + 1] << 8 for i in range(0, len(b) - 1, 2)]


def check_package(folder, letter, unpack, lengths, bits):
    h = defines(folder, letter)
    rows = chunks(folder, unpack, os.path.join(folder, "data.bin"))
    by = {n: (dec, flag, b) for n, dec, flag, b in rows}
    where = f"{letter}{' -BIT' if bits else ''}"
    sets = re.findall(r"^\s*(\d+)\s.*\(set of (\d+) tiles\)", run([unpack, "list"], folder), re.M)
    sets = {int(n): int(t) for n, t in sets}
    # The bit arrays open the file after the tables, in the kinds' order.
    special = [s for s in ("STRUCTPIC", "STRUCTPICM", "STRUCTSPRITE", "T8MBITARRAY", "T16MBITARRAY",
                           "T32MBITARRAY") if s in h]
    bitarray = {}
    for s in special:
        if s.endswith("BITARRAY"):
            bitarray["TILE" + s[1:s.index("M")] + "M"] = by[h[s]][2]
    if bits and "TILE16M" not in bitarray:
        fault(f"{where}: -BIT wrote no T16MBITARRAY")
    for kind in TILEKINDS:
        num, first = h.get("NUM" + kind, 0), h.get("START" + kind)
        if num == 0 or first is None:
            continue
        size = lengths[kind][letter]
        if first in sets:
            # A TILE8 set: one chunk, the tiles it holds, not NUMTILE8 slots.
            tiles = sets[first]
            if by[first][0] != size * tiles:
                fault(f"{where}: the {kind} set of {tiles} tiles is {by[first][0]} bytes, the page says {size} each")
            if tiles > num:
                fault(f"{where}: the {kind} set holds {tiles} tiles, more than NUM{kind} {num}")
            continue
        if bitarray.get(kind) is not None and len(bitarray[kind]) != (num + 7) // 8:
            fault(f"{where}: {kind}'s bit array is {len(bitarray[kind])} bytes for {num} slots")
        for i in range(num):
            dec, flag, _ = by[first + i]
            if flag == "s":
                continue
            want = size
            arr = bitarray.get(kind)
            if arr is not None and arr[i // 8] & (0x80 >> (i % 8)):
                want = lengths[kind[:-1]][letter]
            if flag != "-" or dec != want:
                fault(f"{where}: {kind} tile {i} (chunk {first + i}) is {dec} bytes, flag {flag}; the page says {want}")
    # The tables give the sizes of the pictures and sprites.
    for table, kind, blocks in (("STRUCTPIC", "STARTPICS", BLOCKS[letter]),
                                ("STRUCTPICM", "STARTPICM", BLOCKS[letter] + 1)):
        if table in h:
            w = words(by[h[table]][2])
            for i in range(len(w) // 2):
                dec = by[h[kind] + i][0]
                if dec != w[2 * i] * w[2 * i + 1] * blocks:
                    fault(f"{where}: {table} entry {i} is {w[2 * i]} by {w[2 * i + 1]}, its chunk {dec} bytes")
    if "STRUCTSPRITE" in h:
        t = by[h["STRUCTSPRITE"]][2]
        if len(t) % 18:
            fault(f"{where}: the sprite table is {len(t)} bytes, not entries of 18")
        for i in range(len(t) // 18):
            w = words(t[18 * i:18 * i + 18])
            dec = by[h["STARTSPRITES"] + i][0]
            if dec != w[0] * w[1] * (BLOCKS[letter] + 1):
                fault(f"{where}: sprite {i} is {w[0]} by {w[1]}, its chunk {dec} bytes")
    # Fonts: the 770-byte header; every record inside, the last one ending the chunk.
    for kind, masked in (("STARTFONT", False), ("STARTFONTM", True)):
        if kind not in h or h.get("NUM" + kind[5:], 0) == 0:
            continue
        dec, _, b = by[h[kind]]
        height = words(b[:2])[0]
        offs = words(b[2:514])
        widths = list(b[514:770])
        end = 770
        for c in range(256):
            if widths[c] == 0:
                continue
            rec = (widths[c] + PIXELS[letter] - 1) // PIXELS[letter] * height * (2 if masked else 1)
            if offs[c] < 770:
                fault(f"{where}: {kind[5:]} character {c} begins at {offs[c]}, inside the header")
            end = max(end, offs[c] + rec)
        if end != dec:
            fault(f"{where}: {kind[5:]}'s records end at {end}, the chunk is {dec} bytes")


def check_modules(folder, letter, modules):
    head, headname, dic, dictname = modules[letter]
    for file, name in ((head, headname), (dic, dictname)):
        path = os.path.join(folder, file)
        if not os.path.exists(path):
            fault(f"{letter}: -OBJ wrote no {file}")
            continue
        with open(path, "rb") as f:
            b = f.read()
        # A PUBDEF record (0x90) holding the name, length-prefixed.
        i = b.find(bytes([len(name)]) + name.encode())
        if i < 0 or 0x90 not in b[:i]:
            fault(f"{letter}: {file} has no public name {name}")


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    build, source = (os.path.abspath(a) for a in sys.argv[1:])
    with open(os.path.join(source, "docs/chunks.md"), encoding="utf-8") as f:
        page = f.read()
    with open(os.path.join(source, "src/core/kinds.h"), encoding="utf-8") as f:
        program = source_lengths(f.read())
    lengths = page_lengths(page)
    if sorted(program) != sorted(TILEKINDS):
        raise SystemExit(f"kinds.h: found the tile kinds {sorted(program)}")
    if lengths != program:
        fault(f"the page's tile lengths {lengths} are not the program's {program}")
        lengths = program
    modules = page_modules(page)
    if sorted(modules) != sorted(ADAPTERS):
        fault(f"the page's module table names the adapters {sorted(modules)}")
    tilmak, unpack = os.path.join(build, "tilmak"), os.path.join(build, "tilmak-unpack")
    with tempfile.TemporaryDirectory(prefix="tilmak-chunks-") as work:
        env = dict(os.environ, DEMO_OUT=os.path.join(work, "demo"))
        p = subprocess.run(["bash", os.path.join(source, "examples/demo/run-demo.sh"), build], cwd=work, env=env,
                           capture_output=True, text=True, stdin=subprocess.DEVNULL, timeout=600)
        if p.returncode != 0:
            raise SystemExit("run-demo.sh failed:\n" + p.stdout + p.stderr)
        for letter in ADAPTERS:
            folder = os.path.join(work, "demo", letter)
            check_package(folder, letter, unpack, lengths, False)
            bitfolder = folder + "-bit"
            shutil.copytree(folder, bitfolder)
            options = ["--palette=TILESV.LBM"] if letter == "V" else []
            run([tilmak, "-" + letter, "-F", "-BIT", "-OBJ"] + options + ["DEMO.SCR"], bitfolder)
            check_package(bitfolder, letter, unpack, lengths, True)
            if letter in modules:
                check_modules(bitfolder, letter, modules)
    for f in faults:
        print(f)
    print(f"docs/chunks.md: {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
