#!/usr/bin/env python3
"""End-to-end benchmark: a large generated project grabbed whole, next to two
floors for the same input and output bytes:

- the cat floor: `cat` of every input file and `head -c SIZE /dev/zero` into a
  file of each output file's size, in one shell: what any program started to
  read these inputs and write these outputs costs at least;
- the in-process floor: the same reads and writes made by this script's own
  process, nothing started: the cost of the bytes alone.

It prints the whole run against both, each phase's share of the run (from
TILMAK_PROFILE), the same with --threads=1, the run at 1x, 2x and 4x a
project's size with the growth exponent of its time, and the peak RSS.
Every time is the median of several runs; the machine may be busy."""
import math
import os
import shlex
import shutil
import statistics
import subprocess
import sys
import time

build = sys.argv[1] if len(sys.argv) > 1 else "build-bench"
work = os.path.join(build, "e2e")
tilmak = os.path.abspath(os.path.join(build, "tilmak"))
demogen = os.path.abspath(os.path.join(build, "tools", "demogen"))
REPEAT = int(os.environ.get("E2E_REPEAT", "5"))

# adapter, pictures, 16x16 pages, 32x32 pages
projects = [("V", 220, 60, 40), ("E", 220, 60, 40)]


def files_in(d):
    return {f: os.path.getsize(os.path.join(d, f)) for f in os.listdir(d)}


def median_time(f):
    times = []
    for _ in range(REPEAT):
        times.append(f())
    return statistics.median(times)


def floor_time(d, outputs, action):
    """Median time of action(), which writes floor-NAME for every output."""
    def once():
        t0 = time.perf_counter()
        action()
        t = time.perf_counter() - t0
        for f in outputs:
            os.remove(os.path.join(d, "floor-" + f))
        return t
    return median_time(once)


def inprocess_floor(d, inputs, outputs):
    def action():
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
    return floor_time(d, outputs, action)


def cat_floor(d, inputs, outputs):
    script = "cat %s > /dev/null" % " ".join(shlex.quote(f) for f in sorted(inputs))
    for f, size in outputs.items():
        script += " && head -c %d /dev/zero > %s" % (size, shlex.quote("floor-" + f))

    return floor_time(d, outputs, lambda: subprocess.run(["sh", "-c", script], cwd=d, check=True))


def run_args(letter, pics, extra):
    return [tilmak, "-" + letter, "-OFF", "-PICS=%d" % (pics + 10), "-NUM=16000"] + extra + ["BULK.SCR"]


def run_once(d, args, outputs_before):
    """One timed run in d: seconds, peak RSS in KB, profile phases."""
    for f in os.listdir(d):
        if f not in outputs_before:
            os.remove(os.path.join(d, f))
    env = dict(os.environ, TILMAK_PROFILE="1")
    with open(os.path.join(d, "..", os.path.basename(d) + ".log"), "wb") as log, \
            open(os.path.join(d, "..", os.path.basename(d) + ".err"), "wb") as err:
        t0 = time.perf_counter()
        proc = subprocess.Popen(args, cwd=d, stdin=subprocess.DEVNULL, stdout=log, stderr=err, env=env)
        _, status, usage = os.wait4(proc.pid, 0)
        t = time.perf_counter() - t0
    errtext = open(os.path.join(d, "..", os.path.basename(d) + ".err"), "rb").read().decode("latin-1")
    if os.waitstatus_to_exitcode(status) != 0:
        sys.stdout.write(open(os.path.join(d, "..", os.path.basename(d) + ".log"), "rb").read()
                         .decode("latin-1")[-2000:] + errtext[-2000:])
        sys.exit("tilmak failed: " + " ".join(args))
    phases = {}
    for line in errtext.splitlines():
        if line.startswith("tilmak: profile: "):
            name, seconds = line[len("tilmak: profile: "):].rsplit(" ", 2)[0:2]
            phases[name] = float(seconds)
    return t, usage.ru_maxrss, phases


def measure(d, args, inputs):
    """Median of REPEAT runs, the peak RSS, the phases of the median run."""
    runs = sorted((run_once(d, args, inputs) for _ in range(REPEAT)), key=lambda r: r[0])
    mid = runs[len(runs) // 2]
    return mid[0], max(r[1] for r in runs), mid[2]


def make_project(d, letter, pics, t16, t32):
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)
    subprocess.run([demogen, "--bulk", d, letter, str(pics), str(t16), str(t32)], check=True)
    inputs = files_in(d)
    # One run with -L, untimed: the package's sizes and the grabbed bytes.
    subprocess.run(run_args(letter, pics, ["-L"]), cwd=d, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    after = files_in(d)
    grabbed = sum(s for f, s in after.items() if f.endswith(".TMP"))
    outputs = {f: s for f, s in after.items() if f not in inputs and not f.endswith(".TMP")}
    return inputs, outputs, grabbed


def ratio(a, b):
    return a / b if b else float("inf")


def show_phases(phases, run):
    for name, seconds in phases.items():
        if name == "run":
            continue
        print("    %-58s %7.1f ms  %5.1f%%" % (name, seconds * 1e3, 100.0 * seconds / run if run else 0))


total = {"run": 0.0, "run1": 0.0, "cat": 0.0, "inproc": 0.0, "nosync": 0.0}
phases_all, phases_all1 = {}, {}
peak = grabbed_all = screens = 0
for letter, pics, t16, t32 in projects:
    d = os.path.join(work, letter)
    inputs, outputs, grabbed = make_project(d, letter, pics, t16, t32)
    t_cat = cat_floor(d, inputs, outputs)
    t_in = inprocess_floor(d, inputs, outputs)
    t_run, rss, phases = measure(d, run_args(letter, pics, []), inputs)
    t_run1, rss1, phases1 = measure(d, run_args(letter, pics, ["--threads=1"]), inputs)
    t_nosync, _, _ = measure(d, run_args(letter, pics, ["--no-sync"]), inputs)
    n = sum(1 for f in inputs if f.endswith(".LBM"))
    screens += n
    grabbed_all += grabbed
    peak = max(peak, rss, rss1)
    for name, s in phases.items():
        phases_all[name] = phases_all.get(name, 0.0) + s
    for name, s in phases1.items():
        phases_all1[name] = phases_all1.get(name, 0.0) + s
    for k, v in (("run", t_run), ("run1", t_run1), ("cat", t_cat), ("inproc", t_in), ("nosync", t_nosync)):
        total[k] += v
    print("%s: %d screens, %.1f MB grabbed, %.1f MB written; run %.3f s (--threads=1 %.3f s), "
          "cat floor %.3f s, in-process floor %.3f s" % (
              letter, n, grabbed / 1e6, sum(outputs.values()) / 1e6, t_run, t_run1, t_cat, t_in))

print("total: %d screens, %.1f MB of grabbed item data, %d runs each (medians)" % (
    screens, grabbed_all / 1e6, REPEAT))
print("whole run %.3f s: %.2fx the cat floor (%.3f s, target: at most 1.5), %.2fx the in-process floor (%.3f s)" % (
    total["run"], ratio(total["run"], total["cat"]), total["cat"],
    ratio(total["run"], total["inproc"]), total["inproc"]))
show_phases(phases_all, phases_all.get("run", 0.0))
print("the syncs (package files, rename list, folder): %.1f ms, %.1f%% of the run; --no-sync %.3f s, "
      "%.2fx the cat floor (which syncs nothing)" % (
          (total["run"] - total["nosync"]) * 1e3, 100.0 * (total["run"] - total["nosync"]) / total["run"],
          total["nosync"], ratio(total["nosync"], total["cat"])))
print("with --threads=1 %.3f s: %.2fx the cat floor (target: at most 2.25), %.2fx the in-process floor" % (
    total["run1"], ratio(total["run1"], total["cat"]), ratio(total["run1"], total["inproc"])))
show_phases(phases_all1, phases_all1.get("run", 0.0))

# Growth: a package holds at most 16382 chunks even with 4-byte offsets, so
# the V project cannot grow 4x; the series is a quarter of it, half of it
# and all of it: 1x, 2x and 4x.
letter, pics, t16, t32 = projects[0]
sizes, times = [], []
for scale in (1, 2, 4):
    d = os.path.join(work, "%s-%dx" % (letter, scale))
    p = pics * scale // 4
    inputs, outputs, grabbed = make_project(d, letter, p, t16 * scale // 4, t32 * scale // 4)
    t_run, rss, _ = measure(d, run_args(letter, p, []), inputs)
    peak = max(peak, rss)
    sizes.append(grabbed)
    times.append(t_run)
    print("growth %dx: %.1f MB grabbed, run %.3f s" % (scale, grabbed / 1e6, t_run))
    shutil.rmtree(d, ignore_errors=True)
xs = [math.log(s) for s in sizes]
ys = [math.log(t) for t in times]
mx, my = sum(xs) / len(xs), sum(ys) / len(ys)
slope = sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sum((x - mx) ** 2 for x in xs)
print("growth exponent of the time: %.2f (1 is linear; the fixed start-up cost keeps small runs above the line)"
      % slope)
print("peak RSS of tilmak: %.1f MB (grab buffer, screens, work buffer, coding batches; the"
      " extended-memory cache holds no copy of a section)" % (peak / 1024.0))

# What nothing shows is not drawn: the V project with the display on (-F,
# plain lines on a pipe, no window, no snapshots) next to -OFF; and the
# start-up alone (no arguments: the usage), which maps neither the window's
# nor the PNG library.
letter, pics, t16, t32 = projects[0]
d = os.path.join(work, letter + "-shown")
inputs, outputs, grabbed = make_project(d, letter, pics, t16, t32)
t_off, _, _ = measure(d, run_args(letter, pics, []), inputs)
shown = [a if a != "-OFF" else "-F" for a in run_args(letter, pics, ["--no-window"])]
t_on, _, _ = measure(d, shown, inputs)
print("display on, nothing watching it: run %.3f s, %.2fx the run with -OFF (%.3f s)" % (
    t_on, ratio(t_on, t_off), t_off))


def usage_run():
    t0 = time.perf_counter()
    subprocess.run([tilmak], cwd=d, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - t0


t_start = median_time(usage_run)
print("start-up and usage alone: %.1f ms" % (t_start * 1e3))
shutil.rmtree(d, ignore_errors=True)
