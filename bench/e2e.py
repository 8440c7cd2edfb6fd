#!/usr/bin/env python3
"""End-to-end benchmark: a large generated project grabbed whole, next to the
I/O floor of the same run (reading the same input files, writing output files
of the same sizes). Prints both times, their ratio and the peak RSS."""
import os
import shutil
import subprocess
import sys
import time

build = sys.argv[1] if len(sys.argv) > 1 else "build-bench"
work = os.path.join(build, "e2e")
tilmak = os.path.abspath(os.path.join(build, "tilmak"))
demogen = os.path.abspath(os.path.join(build, "tools", "demogen"))

# adapter, pictures, 16x16 pages, 32x32 pages
projects = [("V", 220, 60, 40), ("E", 220, 60, 40)]
OUTPUTS = ("GAGRAPH.", "GAHEAD.", "GADICT.", "GFXINFO", "GFX")


def files_in(d):
    return {f: os.path.getsize(os.path.join(d, f)) for f in os.listdir(d)}


def io_floor(d, inputs, outputs):
    t0 = time.perf_counter()
    for f in inputs:
        with open(os.path.join(d, f), "rb") as fh:
            while fh.read(1 << 20):
                pass
    for f, size in outputs.items():
        with open(os.path.join(d, "floor-" + f), "wb") as fh:
            chunk = b"\x5a" * min(size, 1 << 20)
            left = size
            while left > 0:
                n = min(left, len(chunk))
                fh.write(chunk[:n])
                left -= n
    t = time.perf_counter() - t0
    for f in outputs:
        os.remove(os.path.join(d, "floor-" + f))
    return t


total_run = total_floor = 0.0
peak = 0
grabbed = 0
screens = 0
for letter, pics, t16, t32 in projects:
    d = os.path.join(work, letter)
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)
    subprocess.run([demogen, "--bulk", d, letter, str(pics), str(t16), str(t32)], check=True)
    inputs = files_in(d)
    screens += sum(1 for f in inputs if f.endswith(".LBM"))
    args = [tilmak, "-" + letter, "-OFF", "-L", "-PICS=%d" % (pics + 10), "-NUM=16000", "BULK.SCR"]
    log = open(os.path.join(d, "run.log"), "wb")
    t0 = time.perf_counter()
    proc = subprocess.Popen(args, cwd=d, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
    _, status, usage = os.wait4(proc.pid, 0)
    t_run = time.perf_counter() - t0
    log.close()
    peak = max(peak, usage.ru_maxrss)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.stdout.write(open(os.path.join(d, "run.log"), "rb").read().decode("latin-1")[-2000:])
        sys.exit("tilmak failed on the %s project" % letter)
    after = files_in(d)
    tmp = sum(s for f, s in after.items() if f.endswith(".TMP"))
    grabbed += tmp
    outputs = {f: s for f, s in after.items()
               if f not in inputs and not f.endswith(".TMP") and f != "run.log"}
    t_floor = io_floor(d, list(inputs), outputs)
    total_run += t_run
    total_floor += t_floor
    print("%s: %d screens, %.1f MB grabbed, %.1f MB written; run %.3f s, I/O floor %.3f s, ratio %.2f" % (
        letter, sum(1 for f in inputs if f.endswith(".LBM")), tmp / 1e6,
        sum(outputs.values()) / 1e6, t_run, t_floor, t_run / t_floor if t_floor else float("inf")))

print("total: %d screens, %.1f MB of grabbed item data" % (screens, grabbed / 1e6))
print("whole run %.3f s, I/O floor %.3f s, ratio %.2f (target: at most 2)" % (
    total_run, total_floor, total_run / total_floor if total_floor else float("inf")))
print("peak RSS of tilmak: %.1f MB (grab buffer, screens, work buffer, and the extended-memory"
      " cache of one section, bounded by --xms)" % (peak / 1024.0))
