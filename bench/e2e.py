#!/usr/bin/env python3
"""End-to-end benchmark: a large generated project grabbed whole, next to two
floors for the same input and output bytes:

- the cat floor: `cat` of every input file and `head -c SIZE /dev/zero` into a
  file of each output file's size, in one shell: what any program started to
  read these inputs and write these outputs costs at least;
- the in-process floor: the same reads and writes made by this script's own
  process, nothing started: the cost of the bytes alone.

It prints the whole run against both, each phase's share of the run (from
TILMAK_PROFILE), the same with --threads=1, on one CPU and on two (taskset,
the default thread count), the run at 1x, 2x and 4x a project's size with
the growth exponent of its time, and the peak RSS. Every floor is timed next
to its run, pair by pair, so that a busy spell of the machine falls on both;
a ratio is the median of the pairs' ratios, a time the median of its
runs."""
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


def timed_floor(d, outputs, action):
    """Seconds of action(), which writes floor-NAME for every output."""
    t0 = time.perf_counter()
    action()
    t = time.perf_counter() - t0
    for f in outputs:
        os.remove(os.path.join(d, "floor-" + f))
    return t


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
    return timed_floor(d, outputs, action)


def cat_floor(d, inputs, outputs, prefix=()):
    script = "cat %s > /dev/null" % " ".join(shlex.quote(f) for f in sorted(inputs))
    for f, size in outputs.items():
        script += " && head -c %d /dev/zero > %s" % (size, shlex.quote("floor-" + f))
    return timed_floor(d, outputs, lambda: subprocess.run(list(prefix) + ["sh", "-c", script], cwd=d, check=True))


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


def paired(d, args, inputs, outputs, prefix=(), inproc=False):
    """REPEAT pairs of a cat floor and a run (and the in-process floor), the
    order turned round every other pair: one dict for each pair."""
    pairs = []
    for i in range(REPEAT):
        p = {}
        steps = [("cat", lambda: cat_floor(d, inputs, outputs, prefix)),
                 ("run", lambda: run_once(d, list(prefix) + args, inputs))]
        if inproc:
            steps.insert(1, ("inproc", lambda: inprocess_floor(d, inputs, outputs)))
        for name, step in (steps if i % 2 == 0 else steps[::-1]):
            p[name] = step()
        p["rss"], p["phases"], p["run"] = p["run"][1], p["run"][2], p["run"][0]
        pairs.append(p)
    return pairs


def median_of(pairs, key):
    return statistics.median(p[key] for p in pairs)


def pair_ratio(pair_lists, a, b):
    """Median over the pair index of the sum of a over the projects against
    that of b: both times of one ratio were taken side by side."""
    return statistics.median(ratio(sum(ps[i][a] for ps in pair_lists), sum(ps[i][b] for ps in pair_lists))
                             for i in range(REPEAT))


def median_phases(pairs):
    mid = sorted(pairs, key=lambda p: p["run"])[len(pairs) // 2]
    return mid["phases"]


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


# The runs held to the first CPU this process may use, and to the first two.
cpus = sorted(os.sched_getaffinity(0))
cores = []
if shutil.which("taskset"):
    cores.append(("one CPU", ["taskset", "-c", str(cpus[0])]))
    if len(cpus) >= 2:
        cores.append(("two CPUs", ["taskset", "-c", "%d,%d" % (cpus[0], cpus[1])]))
else:
    print("no taskset: the runs on one CPU and on two are left out")

kinds = {"run": [], "run1": [], "nosync": []}
kinds.update({label: [] for label, _ in cores})
phases_all, phases_all1 = {}, {}
peak = grabbed_all = screens = 0
for letter, pics, t16, t32 in projects:
    d = os.path.join(work, letter)
    inputs, outputs, grabbed = make_project(d, letter, pics, t16, t32)
    runs = paired(d, run_args(letter, pics, []), inputs, outputs, inproc=True)
    runs1 = paired(d, run_args(letter, pics, ["--threads=1"]), inputs, outputs)
    kinds["run"].append(runs)
    kinds["run1"].append(runs1)
    kinds["nosync"].append(paired(d, run_args(letter, pics, ["--no-sync"]), inputs, outputs))
    for label, prefix in cores:
        kinds[label].append(paired(d, run_args(letter, pics, []), inputs, outputs, prefix=prefix))
    n = sum(1 for f in inputs if f.endswith(".LBM"))
    screens += n
    grabbed_all += grabbed
    peak = max([peak] + [p["rss"] for ps in kinds.values() for p in ps[-1]])
    for name, sec in median_phases(runs).items():
        phases_all[name] = phases_all.get(name, 0.0) + sec
    for name, sec in median_phases(runs1).items():
        phases_all1[name] = phases_all1.get(name, 0.0) + sec
    print("%s: %d screens, %.1f MB grabbed, %.1f MB written; run %.3f s (--threads=1 %.3f s), "
          "cat floor %.3f s, in-process floor %.3f s" % (
              letter, n, grabbed / 1e6, sum(outputs.values()) / 1e6, median_of(runs, "run"),
              median_of(runs1, "run"), median_of(runs, "cat"), median_of(runs, "inproc")))


def total(kind, key="run"):
    return sum(median_of(ps, key) for ps in kinds[kind])


t_run, t_cat = total("run"), total("run", "cat")
print("total: %d screens, %.1f MB of grabbed item data, %d pairs of floor and run each (medians)" % (
    screens, grabbed_all / 1e6, REPEAT))
print("whole run %.3f s: %.2fx the cat floor (%.3f s, target: at most 1.5), %.2fx the in-process floor (%.3f s)" % (
    t_run, pair_ratio(kinds["run"], "run", "cat"), t_cat,
    pair_ratio(kinds["run"], "run", "inproc"), total("run", "inproc")))
show_phases(phases_all, phases_all.get("run", 0.0))
t_nosync = total("nosync")
print("the syncs (package files, rename list, folder): %.1f ms, %.1f%% of the run; --no-sync %.3f s, "
      "%.2fx the cat floor (which syncs nothing)" % (
          (t_run - t_nosync) * 1e3, 100.0 * (t_run - t_nosync) / t_run,
          t_nosync, pair_ratio(kinds["nosync"], "run", "cat")))
print("with --threads=1 %.3f s: %.2fx the cat floor (target: at most 2.25), %.2fx the in-process floor" % (
    total("run1"), pair_ratio(kinds["run1"], "run", "cat"), ratio(total("run1"), total("run", "inproc"))))
show_phases(phases_all1, phases_all1.get("run", 0.0))
for label, prefix in cores:
    print("on %s (%s), threads by default: run %.3f s, %.2fx the cat floor on the same CPUs (%.3f s)" % (
        label, " ".join(prefix), total(label), pair_ratio(kinds[label], "run", "cat"), total(label, "cat")))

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
