#!/usr/bin/env python3
"""Crash states of the package replacement.

A run that replaces a package is traced with strace. The trace is replayed on
a model of a file system that keeps nothing it is not told to keep, and at
every point where the run could have been cut off by a crash (power lost, the
machine reset) every folder state that file system may leave is built, or a
deterministic sample of them when there are too many. The next start of
tilmak then runs on that state, and the package folder must hold the whole old
package or the whole new one, with no temporary files left; after the run's
exit (status 0: the package is on the disk) only the new one.

The model, after a crash:
- a file's data is what it held at its last fsync (before the run: what it
  held then; created by the run and never synced: empty), or, as a second
  choice, everything written to it ("whole");
- each create, rename, link and unlink in a folder since that folder's last
  fsync may be lost or kept, any subset of them; an fsync of a file keeps its
  data only, an fsync of a folder keeps every earlier entry change in it;
  sync and syncfs keep everything.
Entry changes of names the check and the next start never look at (the .TMP
files, the script) are always kept, as their choice changes nothing checked.

Usage: crash_states.py TILMAK [--only NAME] [--keep] [--report FILE]
Exit status: 0 all scenarios as expected, 1 a fault found, 77 no strace.
"""

import argparse
import concurrent.futures
import hashlib
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading

SKIP = 77
NEW = ".tilmak-new"
OLD = ".tilmak-old"
LOCK = "TILMAK.LCK"
EPOCH = "1000000000"
# Up to this many choices at a crash point are all tried; above, a sample.
FULL = 256
SAMPLE = 100
# Failing states printed; the report file has them all.
SHOWN = 120

SYSCALLS = [
    "openat", "?open", "?creat", "write", "pwrite64", "writev", "pwritev", "?pwritev2", "lseek",
    "ftruncate", "truncate", "fallocate", "fsync", "fdatasync", "syncfs", "sync", "sync_file_range",
    "?rename", "renameat", "renameat2", "?link", "linkat", "?symlink", "symlinkat", "?unlink",
    "unlinkat", "close", "?mkdir", "mkdirat", "?rmdir", "dup", "?dup2", "dup3", "fcntl",
    "copy_file_range", "sendfile", "splice", "chdir", "fchdir", "close_range",
]


class Unsupported(Exception):
    """The trace holds a call the replay does not model on a folder it watches."""


# ------------------------------------------------------------------ project

EGA = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
       0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]


def ilbm(width, height, colour):
    """An uncoded 4-plane EGA ILBM whose pixel x, y has colour(x, y)."""
    def chunk(cid, data):
        return cid + struct.pack(">I", len(data)) + data + (b"\0" if len(data) & 1 else b"")
    bmhd = struct.pack(">HHhhBBBBHBBhh", width, height, 0, 0, 4, 0, 0, 0, 0, 10, 11, width, height)
    cmap = b"".join(bytes([c >> 16, (c >> 8) & 255, c & 255]) for c in EGA)
    rowbytes = (width + 15) // 16 * 2
    body = bytearray()
    for y in range(height):
        for p in range(4):
            row = bytearray(rowbytes)
            for x in range(width):
                if (colour(x, y) >> p) & 1:
                    row[x // 8] |= 0x80 >> (x % 8)
            body += row
    forms = chunk(b"BMHD", bmhd) + chunk(b"CMAP", cmap) + chunk(b"BODY", bytes(body))
    return b"FORM" + struct.pack(">I", 4 + len(forms)) + b"ILBM" + forms


def script(lines):
    return "".join(l + "\r\n" for l in lines).encode()


OLD_SCRIPT = script(["BEGIN CRS", "START PIC", "LOAD SHOT", "GRAB 0,0,4,4,SHOT", "END"])
NEW_SCRIPT = script(["BEGIN CRS", "START PIC", "LOAD SHOT", "GRAB 0,0,4,4,SHOT", "GRAB 8,8,2,2,TWO", "END"])
OLD_SCREEN = ilbm(320, 200, lambda x, y: (x * 7 + y * 3) % 16)
NEW_SCREEN = ilbm(320, 200, lambda x, y: (x // 4 + y * 5) % 16)


def run_env():
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["SOURCE_DATE_EPOCH"] = EPOCH
    # A sanitizer build's leak check cannot run under strace (it needs
    # ptrace itself) and would end every traced run with status 1.
    asan = env.get("ASAN_OPTIONS", "")
    env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "detect_leaks=0"
    return env


# ------------------------------------------------------------------ the trace

def unhex(s):
    """strace -xx text: every byte as \\xHH."""
    return bytes.fromhex(s.replace("\\x", "")) if s else b""


def split_args(text):
    """Top-level comma-separated items; -xx leaves no comma inside strings and <paths>."""
    items, depth, cur, quoted = [], 0, [], False
    for ch in text:
        if quoted:
            cur.append(ch)
            if ch == '"':
                quoted = False
            continue
        if ch == '"':
            quoted = True
        elif ch in "[{<":
            depth += 1
        elif ch in "]}>":
            depth -= 1
        elif ch == "," and depth == 0:
            items.append("".join(cur).strip())
            cur = []
            continue
        cur.append(ch)
    if cur or items:
        items.append("".join(cur).strip())
    return items


STRING = re.compile(r'^"((?:\\x[0-9a-f]{2})*)"(\.\.\.)?$')
ANNOTATED = re.compile(r"^(-?\w+)<((?:\\x[0-9a-f]{2})*)>")


def string_arg(a):
    m = STRING.match(a)
    if not m:
        raise Unsupported("not a string: " + a[:60])
    if m.group(2):
        raise Unsupported("a string cut short by strace")
    return unhex(m.group(1))


def fd_arg(a):
    """(number or 'AT_FDCWD', path strace gave for it)."""
    m = ANNOTATED.match(a)
    if m:
        return m.group(1), os.fsdecode(unhex(m.group(2)))
    return a, None


class Call:
    def __init__(self, seq, pid, name, args, ret, text):
        self.seq, self.pid, self.name, self.args, self.text = seq, pid, name, args, text
        m = re.match(r"^(-?\d+|0x[0-9a-f]+)", ret)
        self.ret = int(m.group(1), 0) if m else None
        r = ANNOTATED.match(ret)
        self.retpath = os.fsdecode(unhex(r.group(2))) if r else None


def parse_trace(path):
    head = re.compile(r"^(\d+)\s+\d\d:\d\d:\d\d\.\d+\s+(.*)$")
    pending, calls = {}, []
    with open(path, encoding="ascii", errors="replace") as f:
        for line in f:
            m = head.match(line.rstrip("\n"))
            if not m:
                continue
            pid, body = int(m.group(1)), m.group(2)
            if body.startswith("+++") or body.startswith("---"):
                continue
            if body.endswith("<unfinished ...>"):
                pending[pid] = body[: -len("<unfinished ...>")].rstrip()
                continue
            r = re.match(r"^<\.\.\. (\w+) resumed>(.*)$", body)
            if r:
                body = pending.pop(pid, r.group(1) + "(") + r.group(2)
            c = re.match(r"^(\w+)\((.*)\)\s+=\s+(.*)$", body)
            if not c:
                continue
            calls.append(Call(len(calls), pid, c.group(1), split_args(c.group(2)), c.group(3), body))
    return calls


# ------------------------------------------------------------------ the model

class Inode:
    def __init__(self, ino, data, synced, label):
        self.ino, self.data, self.synced, self.label = ino, bytearray(data), bytes(synced), label


class Op:
    """One change of folder entries: what it does to which names, by inode."""

    def __init__(self, kind, src, dst, ino, label):
        self.kind, self.src, self.dst, self.ino, self.label = kind, src, dst, ino, label
        self.folders = {p[0] for p in (src, dst) if p}

    def apply(self, ns):
        # A name is taken away only while it is still the op's file: entry
        # changes are replayed by inode, whichever of them were kept.
        if self.kind in ("rename", "unlink") and self.src:
            d, n = self.src
            if ns[d].get(n) == self.ino:
                del ns[d][n]
        if self.kind in ("create", "rename", "link"):
            d, n = self.dst
            ns[d][n] = self.ino


class Model:
    def __init__(self, folders, cwd, relevant_name):
        self.folders = folders                 # absolute path -> short name
        self.cwd = cwd
        self.relevant_name = relevant_name
        self.ns = {d: {} for d in folders}     # folder -> name -> inode number
        self.inodes = {}
        self.fds = {}                          # fd -> open file: {"ino", "pos", "append", "sync"}
        self.ops = []
        self.durable = []                      # per op
        self.relevant_ops = []
        self.relevant_inodes = set()
        self.points = []                       # crash points
        self.initial = None

    def show(self, where):
        d, n = where
        return ("" if self.folders[d] == "." else self.folders[d] + "/") + short_name(n)

    def add_file(self, folder, name, data):
        ino = len(self.inodes)
        self.inodes[ino] = Inode(ino, data, data, self.show((folder, name)))
        self.ns[folder][name] = ino
        if self.relevant_name(name):
            self.relevant_inodes.add(ino)

    def freeze_initial(self):
        self.initial = {d: dict(m) for d, m in self.ns.items()}

    # -- paths

    def resolve(self, base, path):
        path = os.fsdecode(path)
        if not os.path.isabs(path):
            path = os.path.join(base if base else self.cwd, path)
        return os.path.normpath(path)

    def base_of(self, fdarg):
        n, p = fd_arg(fdarg)
        if n == "AT_FDCWD":
            return p or self.cwd
        return p

    def where(self, path):
        """(folder, name) when the path names an entry of a watched folder."""
        d, n = os.path.split(path)
        return (d, n) if d in self.folders else None

    # -- changes

    def new_op(self, kind, src, dst, ino, label):
        op = Op(kind, src, dst, ino, label)
        self.ops.append(op)
        self.durable.append(False)
        rel = any(p and self.relevant_name(p[1]) for p in (src, dst))
        self.relevant_ops.append(rel)
        if rel:
            self.relevant_inodes.add(ino)
        return rel

    def sync_folder(self, folder):
        changed = False
        for i, op in enumerate(self.ops):
            if not self.durable[i] and folder in op.folders:
                self.durable[i] = True
                changed = changed or self.relevant_ops[i]
        return changed

    def sync_inode(self, ino):
        node = self.inodes[ino]
        changed = node.synced != bytes(node.data)
        node.synced = bytes(node.data)
        return changed and ino in self.relevant_inodes

    def write_at(self, of, pos, data):
        node = self.inodes[of["ino"]]
        if pos > len(node.data):
            node.data.extend(b"\0" * (pos - len(node.data)))
        node.data[pos:pos + len(data)] = data
        if of["sync"]:
            node.synced = bytes(node.data)
        return of["ino"] in self.relevant_inodes

    def step(self, c):
        """Replays one call; True when it changed something a crash state shows."""
        if c.ret is None or c.ret < 0:
            return False
        a, name = c.args, c.name
        if name in ("openat", "open", "creat"):
            if name == "openat":
                base, path, flags = self.base_of(a[0]), string_arg(a[1]), a[2]
            else:
                base, path = None, string_arg(a[0])
                flags = a[1] if name == "open" else "O_WRONLY|O_CREAT|O_TRUNC"
            full = self.resolve(base, path)
            fd = c.ret
            self.fds.pop(fd, None)
            if full in self.folders:
                self.fds[fd] = {"dir": full}
                return False
            w = self.where(full)
            if not w:
                return False
            if "O_TMPFILE" in flags:
                raise Unsupported(c.text)
            d, n = w
            changed = False
            ino = self.ns[d].get(n)
            if ino is None:
                if "O_CREAT" not in flags:
                    raise Unsupported("opened a file the model does not have: " + c.text)
                ino = len(self.inodes)
                self.inodes[ino] = Inode(ino, b"", b"", self.show(w))
                changed = self.new_op("create", None, (d, n), ino, "")
            self.ns[d][n] = ino
            if "O_TRUNC" in flags and self.inodes[ino].data:
                self.inodes[ino].data = bytearray()
                changed = changed or ino in self.relevant_inodes
            self.fds[fd] = {"ino": ino, "pos": 0, "append": "O_APPEND" in flags,
                            "sync": "O_SYNC" in flags or "O_DSYNC" in flags}
            return changed
        if name in ("close",):
            self.fds.pop(int(fd_arg(a[0])[0]), None)
            return False
        if name == "close_range":
            lo, hi = int(a[0]), int(a[1], 0)
            for fd in [f for f in self.fds if lo <= f <= hi]:
                del self.fds[fd]
            return False
        if name in ("dup", "dup2", "dup3") or (name == "fcntl" and a[1].startswith("F_DUPFD")):
            old = self.fds.get(int(fd_arg(a[0])[0]))
            self.fds.pop(c.ret, None)
            if old is not None:
                self.fds[c.ret] = old      # one open file: the position is shared
            return False
        if name in ("write", "pwrite64", "writev", "pwritev", "pwritev2"):
            of = self.fds.get(int(fd_arg(a[0])[0]))
            if of is None or "ino" not in of:
                return False
            if name.startswith("writev") or name.startswith("pwritev"):
                data = b"".join(unhex(s) for s in re.findall(r'iov_base="((?:\\x[0-9a-f]{2})*)"', a[1]))
                if '"...' in a[1]:
                    raise Unsupported("a string cut short by strace")
            else:
                data = string_arg(a[1])
            data = data[: c.ret]
            if name in ("pwrite64", "pwritev", "pwritev2"):
                return self.write_at(of, int(a[3 if name == "pwrite64" else 3], 0), data)
            node = self.inodes[of["ino"]]
            pos = len(node.data) if of["append"] else of["pos"]
            of["pos"] = pos + len(data)
            return self.write_at(of, pos, data)
        if name == "lseek":
            of = self.fds.get(int(fd_arg(a[0])[0]))
            if of is not None and "ino" in of:
                of["pos"] = c.ret
            return False
        if name in ("ftruncate", "truncate"):
            if name == "ftruncate":
                of = self.fds.get(int(fd_arg(a[0])[0]))
                ino = of.get("ino") if of else None
            else:
                w = self.where(self.resolve(None, string_arg(a[0])))
                ino = self.ns[w[0]].get(w[1]) if w else None
            if ino is None:
                return False
            size = int(a[1], 0)
            node = self.inodes[ino]
            node.data = node.data[:size] + bytearray(max(0, size - len(node.data)))
            return ino in self.relevant_inodes
        if name in ("fsync", "fdatasync"):
            of = self.fds.get(int(fd_arg(a[0])[0]))
            if of is None:
                return False
            if "dir" in of:
                return self.sync_folder(of["dir"])
            return self.sync_inode(of["ino"])
        if name in ("sync", "syncfs"):
            changed = False
            for d in self.folders:
                changed = self.sync_folder(d) or changed
            for ino in self.inodes:
                changed = self.sync_inode(ino) or changed
            return changed
        if name == "sync_file_range":
            return False   # no promise of durability: it keeps nothing in the model
        if name in ("rename", "renameat", "renameat2", "link", "linkat"):
            if name in ("rename", "link"):
                src, dst = self.resolve(None, string_arg(a[0])), self.resolve(None, string_arg(a[1]))
                flags = ""
            else:
                src = self.resolve(self.base_of(a[0]), string_arg(a[1]))
                dst = self.resolve(self.base_of(a[2]), string_arg(a[3]))
                flags = a[4] if len(a) > 4 else ""
            ws, wd = self.where(src), self.where(dst)
            if not ws and not wd:
                return False
            if not ws or not wd or "RENAME_EXCHANGE" in flags or "AT_SYMLINK_FOLLOW" in flags:
                raise Unsupported(c.text)
            ino = self.ns[ws[0]].get(ws[1])
            if ino is None:
                raise Unsupported("moved a file the model does not have: " + c.text)
            if name.startswith("rename"):
                del self.ns[ws[0]][ws[1]]
                self.ns[wd[0]][wd[1]] = ino
                return self.new_op("rename", ws, wd, ino, "")
            self.ns[wd[0]][wd[1]] = ino
            return self.new_op("link", None, wd, ino, self.show(ws))
        if name in ("unlink", "unlinkat"):
            if name == "unlink":
                full = self.resolve(None, string_arg(a[0]))
            else:
                full = self.resolve(self.base_of(a[0]), string_arg(a[1]))
                if "AT_REMOVEDIR" in a[2]:
                    if self.where(full) or full in self.folders:
                        raise Unsupported(c.text)
                    return False
            w = self.where(full)
            if not w:
                return False
            ino = self.ns[w[0]].pop(w[1], None)
            if ino is None:
                raise Unsupported("removed a file the model does not have: " + c.text)
            return self.new_op("unlink", w, None, ino, "")
        if name in ("mkdir", "mkdirat", "rmdir", "symlink", "symlinkat"):
            args = [x for x in a if x.startswith('"')]
            for s in args:
                base = self.base_of(a[0]) if name.endswith("at") and not a[0].startswith('"') else None
                full = self.resolve(base, string_arg(s))
                if self.where(full) or full in self.folders:
                    raise Unsupported(c.text)
            return False
        if name in ("copy_file_range", "sendfile", "splice", "fallocate"):
            for x in a:
                n, _ = fd_arg(x)
                if n.isdigit() and int(n) in self.fds:
                    raise Unsupported(c.text)
            return False
        if name in ("chdir", "fchdir"):
            raise Unsupported(c.text)
        return False

    def snapshot(self, c):
        self.points.append({
            "call": c,
            "nops": len(self.ops),
            "durable": list(self.durable),
            "data": {i: (bytes(n.data), n.synced) for i, n in self.inodes.items()},
        })

    def state(self, point, kept, whole):
        """Folder -> name -> bytes: the entries of the ops kept, data synced or whole."""
        ns = {d: dict(m) for d, m in self.initial.items()}
        for i in range(point["nops"]):
            if point["durable"][i] or not self.relevant_ops[i] or i in kept:
                self.ops[i].apply(ns)
        out = {}
        for d, m in ns.items():
            files = {}
            for n, ino in m.items():
                cur, synced = point["data"][ino]
                # A file neither the check nor the next start looks at: as the run left it.
                files[n] = (ino, cur if ino in whole or ino not in self.relevant_inodes else synced)
            out[d] = files
        return out

    def state_key(self, st):
        """The same names, bytes and hard links: the same state."""
        first, key = {}, []
        for d, f in sorted(st.items()):
            key.append((self.folders[d], tuple((n, first.setdefault(ino, len(first)), hashlib.sha1(b).digest())
                                               for n, (ino, b) in sorted(f.items()))))
        return tuple(key)


def choices(model, point, rng, sample):
    """The (kept ops, whole inodes) to try at a crash point."""
    pend = [i for i in range(point["nops"]) if not point["durable"][i] and model.relevant_ops[i]]
    data = sorted(i for i, (cur, synced) in point["data"].items() if cur != synced and i in model.relevant_inodes)
    nv = len(pend) + len(data)
    if 2 ** nv <= FULL:
        for bits in range(2 ** nv):
            yield (frozenset(p for k, p in enumerate(pend) if bits >> k & 1),
                   frozenset(d for k, d in enumerate(data) if bits >> (len(pend) + k) & 1))
        return
    allp, alld, none = frozenset(pend), frozenset(data), frozenset()
    yield none, none
    yield allp, alld
    yield allp, none
    yield none, alld
    for k in range(len(pend) + 1):         # kept in their order, as an ordered journal would
        yield frozenset(pend[:k]), none
        yield frozenset(pend[:k]), alld
    for p in pend:
        yield frozenset([p]), none
        yield allp - {p}, alld
    for d in data:
        yield allp, frozenset([d])
        yield allp, alld - {d}
    for _ in range(sample):
        yield (frozenset(p for p in pend if rng.random() < 0.5),
               frozenset(d for d in data if rng.random() < 0.5))


# ------------------------------------------------------------------ scenarios

class Scenario:
    def __init__(self, name, options, out, safe, sample):
        self.name, self.options, self.out, self.safe, self.sample = name, options, out, safe, sample


SCENARIOS = [
    Scenario("here", ["-OBJ"], None, True, SAMPLE),
    Scenario("out", ["-OBJ", "--out=gfx"], "gfx", True, SAMPLE),
    # Only to show that the model finds the faults of a run that syncs nothing.
    Scenario("no-sync", ["-OBJ", "--no-sync"], None, False, SAMPLE // 8),
]


def read_folder(path):
    files = {}
    for n in sorted(os.listdir(path)):
        p = os.path.join(path, n)
        if os.path.isfile(p) and not os.path.islink(p):
            with open(p, "rb") as f:
                files[n] = f.read()
    return files


def write_folder(path, files):
    for n, data in files.items():
        with open(os.path.join(path, n), "wb") as f:
            f.write(data)


def grab(tilmak, work, options):
    args = [tilmak, "-E", "-F", "-OFF", "--threads=1"] + options + ["T.SCR"]
    return args, subprocess.run(args, cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, env=run_env())


def next_start(tilmak, work, out):
    """What runs after the crash: tilmak without arguments where the package's lists may be."""
    rcs = []
    for where in [work] + ([out] if out else []):
        r = subprocess.run([tilmak], cwd=where, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, env=run_env(), timeout=300)
        rcs.append(r.returncode)
    return rcs


def describe(got, old, new):
    if got == new:
        return "new"
    if got == old:
        return "old"
    if got is None:
        return "missing"
    if not got:
        return "empty"
    if new is not None and new.startswith(got):
        return "new cut at %d" % len(got)
    return "other bytes"


def explore(tilmak, scn, base):
    """The two runs, the second traced and replayed: (what check_all needs, None) or (None, error)."""
    trace_root = os.path.join(base, "%07d" % 0)
    work = os.path.join(trace_root, "w")
    os.makedirs(work)
    out = os.path.join(work, scn.out) if scn.out else None
    if out:
        os.makedirs(out)
    write_folder(work, {"T.SCR": OLD_SCRIPT, "SHOTE.LBM": OLD_SCREEN})
    args, r = grab(tilmak, work, scn.options)
    if r.returncode != 0:
        return None, "the first run (%s) ended with status %d: %s" % (
            " ".join(args[1:]), r.returncode, r.stdout.decode(errors="replace").strip().splitlines()[-1:])
    pkgdir = out or work
    old = read_folder(pkgdir)
    write_folder(work, {"T.SCR": NEW_SCRIPT, "SHOTE.LBM": NEW_SCREEN})
    before = {d: read_folder(d) for d in [work] + ([out] if out else [])}

    trace = os.path.join(base, scn.name + ".trace")
    cmd = ["strace", "-f", "-y", "-tt", "-xx", "-s", "1048576", "-o", trace,
           "-e", "trace=" + ",".join(SYSCALLS)]
    args = [tilmak, "-E", "-F", "-OFF", "--threads=1"] + scn.options + ["T.SCR"]
    r = subprocess.run(cmd + args, cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, env=run_env())
    if r.returncode != 0:
        return None, "the traced run ended with status %d: %s" % (
            r.returncode, r.stdout.decode(errors="replace").strip().splitlines()[-1:])
    after = {d: read_folder(d) for d in before}
    new = read_folder(pkgdir)
    # Gone, so that a state whose lock file still named it could not touch it.
    shutil.rmtree(work)
    names = sorted(set(n for n in list(old) + list(new)
                       if n not in ("T.SCR", "SHOTE.LBM", LOCK) and not n.endswith(".TMP")))
    if len(names) != 8 or any(old.get(n) == new.get(n) for n in names if not n.endswith(".OBJ")):
        return None, "the two runs should give 8 files, all but the object modules different: " + \
            ", ".join("%s %s" % (n, "same" if old.get(n) == new.get(n) else "differs") for n in names)

    def relevant(n):
        for suffix in (NEW, OLD):
            if n.endswith(suffix):
                return True
        return n in names or n == LOCK

    folders = {work: "."}
    if out:
        folders[out] = scn.out
    model = Model(folders, work, relevant)
    for d, files in before.items():
        for n, data in files.items():
            model.add_file(d, n, data)
    model.freeze_initial()
    calls = parse_trace(trace)
    try:
        for c in calls:
            # A crash point after every call that changed what a crash may show.
            if model.step(c):
                model.snapshot(c)
    except Unsupported as e:
        return None, "the trace holds a call the replay does not model: %s" % e
    # The run's exit: it said the new package is on the disk.
    model.snapshot(Call(len(calls), 0, "exit", [], "0", "exit"))
    # The replay, every change kept and every byte, must be the folders the run left.
    final = model.state({"nops": len(model.ops), "durable": [True] * len(model.ops),
                         "data": {i: (bytes(n.data), bytes(n.data)) for i, n in model.inodes.items()}},
                        frozenset(), frozenset())
    for d in before:
        got = {n: b for n, (ino, b) in final[d].items()}
        if got != after[d]:
            diff = sorted(n for n in set(got) | set(after[d]) if got.get(n) != after[d].get(n))
            return None, "the replayed trace does not give the folder the run left (%s)" % ", ".join(diff)
    return (model, names, old, new, work, out, trace_root), None


def short_name(n):
    for suffix, mark in ((NEW, "~new"), (OLD, "~old")):
        if n.endswith(suffix):
            return n[: -len(suffix)] + mark
    return n


def op_label(model, op):
    if op.kind == "create":
        return "+" + model.show(op.dst)
    if op.kind == "unlink":
        return "-" + model.show(op.src)
    if op.kind == "rename":
        return model.show(op.src) + ">" + model.show(op.dst)
    return op.label + "=" + model.show(op.dst)


def some(word_all, word_only, chosen, rest):
    """The shorter way to say which of a list were chosen."""
    if not rest:
        return "%s all %d" % (word_all, len(chosen))
    if len(chosen) <= len(rest):
        return "%s [%s]" % (word_only[0], " ".join(chosen)) if chosen else "%s none of %d" % (word_all, len(rest))
    return "%s [%s]" % (word_only[1], " ".join(rest))


class Slots(threading.local):
    """Each worker builds its states in a folder of its own, emptied after each."""
    count = 0
    lock = threading.Lock()

    def __init__(self):
        with Slots.lock:
            Slots.count += 1
            self.number = Slots.count


def check_all(tilmak, scn, found, base, workers):
    model, names, old, new, work, out, trace_root = found
    points = model.points
    states = {}           # key -> [files, first (point, kept, whole), count]
    combos = 0
    for k, p in enumerate(points):
        rng = random.Random("%s:%d" % (scn.name, k))
        seen_here = set()
        for kept, whole in choices(model, p, rng, scn.sample):
            if (kept, whole) in seen_here:
                continue
            seen_here.add((kept, whole))
            combos += 1
            st = model.state(p, kept, whole)
            key = model.state_key(st)
            if key in states:
                states[key][2] += 1
            else:
                states[key] = [st, (p, kept, whole), 1, False]
            if p is points[-1] and not states[key][3]:
                states[key][1] = (p, kept, whole)
                states[key][3] = True

    trace_prefix = trace_root.encode()
    work_rel = os.path.relpath(work, trace_root)
    slots = Slots()

    def check(job):
        index, (st, origin, count, at_exit) = job
        # The lock file names its folder absolutely: the slot's root has the
        # traced root's length, so the name is swapped in place.
        root = os.path.join(base, "%07d" % slots.number)
        here = os.path.join(root, work_rel)
        where, made = {}, {}
        for d, files in sorted(st.items()):
            dest = os.path.join(here, model.folders[d])
            os.makedirs(dest, exist_ok=True)
            where[d] = dest
            for n, (ino, b) in sorted(files.items()):
                path = os.path.join(dest, n)
                if ino in made:
                    os.link(made[ino], path)     # names of one file stay one file
                    continue
                with open(path, "wb") as f:
                    f.write(b.replace(trace_prefix, root.encode()))
                made[ino] = path
        try:
            rcs = next_start(tilmak, here, where.get(out) if out else None)
        except subprocess.TimeoutExpired:
            rcs = ["hung"]
        pkg = read_folder(where[out] if out else here)
        left = sorted(model.show((d, n)) for d, dest in where.items() for n in os.listdir(dest)
                      if n.endswith(NEW) or n.endswith(OLD))
        for dest in sorted(where.values(), key=len, reverse=True):
            for e in os.scandir(dest):
                if not e.is_dir(follow_symlinks=False):
                    os.unlink(e.path)
        whole_old = all(pkg.get(n) == old.get(n) for n in names)
        whole_new = all(pkg.get(n) == new.get(n) for n in names)
        problems = []
        if not (whole_new or (whole_old and not at_exit)):
            found = {}
            for n in names:
                kind = describe(pkg.get(n), old.get(n), new.get(n))
                found.setdefault(kind, []).append(n)
            common = max(found, key=lambda k: len(found[k]))
            if len(found) == 1:
                problems.append("all %s" % common)
            else:
                problems.append(", ".join("%s %s" % (" ".join(found[k]), k) for k in sorted(found) if k != common) +
                                ", the rest %s" % common)
            if whole_old:
                problems.append("the old package after a run that ended with status 0")
        if left:
            problems.append("left " + " ".join(left))
        if any(rc not in (0, 1) for rc in rcs):
            problems.append("next start ended with %s" % rcs)
        return index, problems, "old" if whole_old else "new" if whole_new else "mixed"

    jobs = list(enumerate(states.values(), start=1))
    results = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
        for index, problems, kind in pool.map(check, jobs):
            results[index] = (problems, kind)
    bad = []
    outcome = {"old": 0, "new": 0, "mixed": 0}
    for index, (st, origin, count, at_exit) in jobs:
        problems, kind = results[index]
        outcome[kind] += 1
        if not problems:
            continue
        p, kept, whole = origin
        pend = [i for i in range(p["nops"]) if not p["durable"][i] and model.relevant_ops[i]]
        line = ("at the exit: " if p is points[-1] else "after #%d %s: " % (p["call"].seq, short(p["call"])))
        if pend:
            line += some("kept", ("kept only", "lost only"), [op_label(model, model.ops[i]) for i in pend if i in kept],
                         [op_label(model, model.ops[i]) for i in pend if i not in kept]) + " of the pending changes"
        else:
            line += "no pending changes"
        var = sorted(i for i, (cur, synced) in p["data"].items() if cur != synced and i in model.relevant_inodes)
        if var:
            line += "; data " + some("whole", ("whole only", "synced only"),
                                     [model.inodes[i].label for i in var if i in whole],
                                     [model.inodes[i].label for i in var if i not in whole])
        line += " => " + "; ".join(problems)
        if count > 1:
            line += " (and %d more choices)" % (count - 1)
        bad.append((p["call"].seq, line))
    bad.sort(key=lambda b: b[0])
    return len(points), combos, len(states), outcome, bad


def short(c):
    parts = []
    for a in c.args[:4]:
        n, p = fd_arg(a)
        if p is not None:
            parts.append(short_name(os.path.basename(p)) if n != "AT_FDCWD" else ".")
        elif a.startswith('"'):
            try:
                b = string_arg(a)
                parts.append(short_name(os.path.basename(os.fsdecode(b))) if c.name not in ("write", "pwrite64")
                             else "%d bytes" % len(b))
            except Unsupported:
                parts.append("...")
        elif c.name not in ("write", "pwrite64"):
            parts.append(a[:24])
    return "%s(%s)" % (c.name, ", ".join(parts))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("tilmak")
    ap.add_argument("--only", help="run this scenario alone")
    ap.add_argument("--keep", action="store_true", help="keep the scratch folder and the traces")
    ap.add_argument("--report", help="write every bad state to this file")
    opts = ap.parse_args()
    tilmak = os.path.abspath(opts.tilmak)
    if not shutil.which("strace"):
        print("strace is not installed: no crash states")
        return SKIP
    probe = subprocess.run(["strace", "-f", "-o", os.devnull, "true"], stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE)
    if probe.returncode != 0:
        print("strace cannot trace here (%s): no crash states" % probe.stderr.decode(errors="replace").strip())
        return SKIP
    workers = max(1, min(8, len(os.sched_getaffinity(0))))
    scratch = os.path.realpath(tempfile.mkdtemp(prefix="tilmak-crash-"))
    failed = False
    report = []
    print("Names: X~new, X~old are X.tilmak-new, X.tilmak-old; +X created, -X removed, A>B renamed, "
          "A=B linked; 'synced' data is that of the file's last fsync, 'whole' all written to it.")
    try:
        for scn in SCENARIOS:
            if opts.only and scn.name != opts.only:
                continue
            base = os.path.join(scratch, scn.name)
            os.makedirs(base)
            title = "%s (tilmak %s)" % (scn.name, " ".join(scn.options))
            found, error = explore(tilmak, scn, base)
            if error:
                print("%s: FAILED: %s" % (title, error))
                failed = True
                continue
            npoints, combos, nstates, outcome, bad = check_all(tilmak, scn, found, base, workers)
            print("%s: %d crash points, %d choices of what was kept, %d distinct folder states checked "
                  "(after the next start: old package %d, new %d, neither %d); %d bad" % (
                      title, npoints, combos, nstates, outcome["old"], outcome["new"], outcome["mixed"], len(bad)))
            report += ["%s: %s" % (scn.name, line) for _, line in bad]
            # Every crash point with a bad state is shown, with a few of its states.
            shown, per_point = 0, {}
            for seq, line in bad:
                per_point[seq] = per_point.get(seq, 0) + 1
                if per_point[seq] <= (3 if scn.safe else 1) and shown < (SHOWN if scn.safe else 5):
                    print("  " + line)
                    shown += 1
            if len(bad) > shown:
                print("  ... %d more bad states%s" % (len(bad) - shown, " (all in %s)" % opts.report if opts.report else ""))
            if scn.safe and bad:
                failed = True
            if not scn.safe and not bad:
                # Without the syncs the model must find a fault, or it is not looking.
                print("  FAILED: no bad state without the syncs: the model finds nothing")
                failed = True
    finally:
        if opts.keep:
            print("scratch folder kept: " + scratch)
        else:
            shutil.rmtree(scratch, ignore_errors=True)
    if opts.report:
        with open(opts.report, "w") as f:
            f.write("".join(l + "\n" for l in report))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
