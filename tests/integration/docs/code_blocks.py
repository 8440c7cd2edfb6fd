#!/usr/bin/env python3
"""Runs the code blocks of README.md and docs/*.md, so that no example lies.

  code_blocks.py BUILD SOURCE           every block, page by page
  code_blocks.py --links SOURCE         every relative link and picture
  code_blocks.py --options TILMAK SOURCE  every option of --help in docs/options.md

Every fenced block names its language in its info string; the words after it
are the block's own:

  tilmak-script [NAME.SCR] [OPTIONS]  written as NAME (DOC.SCR) and run by
                                      tilmak -F --strict with the options (-E
                                      when they name no adapter; each adapter
                                      once when they name several): status 0
                                      and no warning
  c [NAME.c] [dos]                    gcc -c as C99 and as C89 (the package
                                      .H files' // comments taken out, as the
                                      DOS compilers took them), no warning;
                                      saved as NAME.c in the folder when named;
                                      dos: far, huge, near, cdecl and pascal
                                      are the DOS compilers' words, empty here
  asm                                 MASM syntax, llvm-ml: assembles, and
                                      every symbol it uses but does not
                                      define is declared EXTRN
  make                                the Makefile of a copy of the folder:
                                      make succeeds, and a second make
                                      changes no file
  cmake                               CMakeLists.txt of a copy of the folder
                                      (cmake_minimum_required and project
                                      put before it when it has none), built
                                      with each generator there is: the same
  sh                                  bash -e -o pipefail: status 0
  text                                output, diagrams, synopses: not run

The pages are read in order, README.md first, as a reader works through
them in one shell: every page starts in a folder laid out as the source tree
after `make demo` (examples/, loader/, build/ with the programs, the example
project's screens in build/demo-screens and its packages in build/demo-out),
which is shared by all pages. A cd in an sh block moves the next blocks of
its page; scripts, C and assembler are written and run in that folder.
tilmak and the other programs are on the PATH, as after `make install`.

A block that cannot run there says why on the line before it, and is not run:
  <!-- doc-test: skip: REASON -->
A text block of what an sh block prints says so on the line before it; each
of its lines must then be a line of that output, in order (blanks between
words count as one):
  <!-- doc-test: output -->

A failing block is named by its page and line. Exit status 0 when all hold.
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

TIMEOUT = 600   # a guard against a block that never ends, not a measure
LANGUAGES = {"tilmak-script", "c", "asm", "make", "cmake", "sh", "text"}
DOS_WORDS = ["far", "huge", "near", "cdecl", "pascal"]


class Block:
    def __init__(self, page, line, lang, words, text, directive):
        self.page, self.line, self.lang, self.words = page, line, lang, words
        self.text, self.directive = text, directive
        self.ran = False

    def where(self):
        return f"{self.page}:{self.line}"


def pages(source):
    names = ["README.md"]
    docs = os.path.join(source, "docs")
    names += sorted("docs/" + n for n in os.listdir(docs) if n.endswith(".md"))
    return names


FENCE = re.compile(r"^( {0,3})(`{3,}|~{3,})(.*)$")
DIRECTIVE = re.compile(r"^\s*<!--\s*doc-test:\s*(.*?)\s*-->\s*$")


def blocks(source, page):
    """The fenced blocks of a page, with the directive before each."""
    with open(os.path.join(source, page), encoding="utf-8") as f:
        lines = f.read().split("\n")
    found, i = [], 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if not m:
            i += 1
            continue
        indent, fence, info = len(m.group(1)), m.group(2), m.group(3).strip()
        start = i
        body = []
        i += 1
        while i < len(lines) and not (lines[i].strip().startswith(fence[0] * len(fence))
                                      and lines[i].strip().strip(fence[0]) == ""):
            body.append(lines[i][indent:] if lines[i][:indent].strip() == "" else lines[i])
            i += 1
        if i == len(lines):
            raise SystemExit(f"{page}:{start + 1}: the block is never closed")
        i += 1
        directive = None
        j = start - 1
        while j >= 0 and lines[j].strip() == "":
            j -= 1
        if j >= 0:
            d = DIRECTIVE.match(lines[j])
            if d:
                directive = d.group(1)
        words = info.split()
        lang = words[0] if words else ""
        found.append(Block(page, start + 1, lang, words[1:], "\n".join(body) + "\n", directive))
    return found


def run(cmd, cwd, env, shell=False, stdin=subprocess.DEVNULL):
    try:
        p = subprocess.run(cmd, cwd=cwd, env=env, shell=shell, stdin=stdin, capture_output=True,
                           text=True, errors="replace", timeout=TIMEOUT)
        return p.returncode, p.stdout + p.stderr
    except subprocess.TimeoutExpired as e:
        out = (e.stdout or b"").decode(errors="replace") if isinstance(e.stdout, bytes) else (e.stdout or "")
        return -1, out + f"\n(still running after {TIMEOUT} s: stopped)"


def tail(text, lines=40):
    t = text.rstrip("\n").split("\n")
    return "\n".join(t[-lines:])


def first_tool(*names):
    for n in names:
        p = shutil.which(n)
        if p:
            return p
    return None


def files_and_times(top):
    """Every file below top with its modification time, bookkeeping of the
    build tools left out (they record each run, whether it did work or not)."""
    seen = {}
    for root, dirs, files in os.walk(top):
        dirs[:] = [d for d in dirs if d != "CMakeFiles"]
        for n in files:
            if n.startswith(".ninja_"):
                continue
            p = os.path.join(root, n)
            seen[os.path.relpath(p, top)] = os.lstat(p).st_mtime_ns
    return seen


def changed(before, after):
    return sorted(n for n in set(before) | set(after) if before.get(n) != after.get(n))


class Reader:
    """The shell a reader works in: the workspace, the folder, the tools."""

    def __init__(self, build, source, work):
        self.build, self.source, self.work = build, source, work
        self.env = dict(os.environ)
        for v in ["DISPLAY", "WAYLAND_DISPLAY", "SOURCE_DATE_EPOCH", "MAKEFLAGS", "MFLAGS", "MAKELEVEL",
                  "CMAKE_GENERATOR", "CMAKE_BUILD_PARALLEL_LEVEL"]:
            self.env.pop(v, None)
        for v in list(self.env):
            if v.startswith("TILMAK_"):
                del self.env[v]
        self.env["PATH"] = os.path.join(work, "build") + os.pathsep + self.env.get("PATH", "")
        self.ml = first_tool("llvm-ml", "llvm-ml-14", "llvm-ml-15", "llvm-ml-16")
        self.nm = first_tool("llvm-nm", "llvm-nm-14", "llvm-nm-15", "llvm-nm-16")
        self.scratch = 0
        self.last_output = ""

    def lay_out(self):
        """The source tree after `make demo`, with the build's own programs."""
        w = self.work
        shutil.copytree(os.path.join(self.source, "examples"), os.path.join(w, "examples"))
        shutil.copytree(os.path.join(self.source, "loader"), os.path.join(w, "loader"))
        os.makedirs(os.path.join(w, "build"))
        for n in os.listdir(self.build):
            p = os.path.join(self.build, n)
            if os.path.isfile(p) and (n.startswith("tilmak") and (os.access(p, os.X_OK) or n.endswith(".so"))):
                shutil.copy2(p, os.path.join(w, "build", n))
        if not os.path.exists(os.path.join(w, "build", "tilmak")):
            raise SystemExit(f"no tilmak in {self.build}")
        shutil.copytree(os.path.join(self.build, "demo-screens"), os.path.join(w, "build", "demo-screens"))
        env = dict(self.env, DEMO_OUT=os.path.join(w, "build", "demo-out"))
        rc, out = run(["bash", os.path.join(self.source, "examples/demo/run-demo.sh"), os.path.join(w, "build")],
                      w, env)
        if rc != 0:
            raise SystemExit("the example project does not run (run-demo.sh):\n" + tail(out))

    def new_scratch(self):
        self.scratch += 1
        d = os.path.join(self.work, ".doc-test", str(self.scratch))
        os.makedirs(d)
        return d

    # Each returns None when the block holds, else what went wrong.

    def script(self, b, cwd):
        name = "DOC.SCR"
        options = []
        for w in b.words:
            if w.upper().endswith(".SCR"):
                name = w
            elif w[:1] in "-/":
                options.append(w)
            else:
                return f"'{w}' is neither a script name nor an option"
        adapters = [o for o in options if o.upper() in ("-C", "-E", "-V", "/C", "/E", "/V")]
        rest = [o for o in options if o not in adapters]
        with open(os.path.join(cwd, name), "w", encoding="latin-1", newline="") as f:
            f.write(b.text)
        for a in adapters or ["-E"]:
            cmd = ["tilmak", a] + rest + ["-F", "--strict", name]
            rc, out = run(cmd, cwd, self.env)
            if rc != 0 or "warning:" in out:
                return f"`{' '.join(cmd)}` in {cwd} gave status {rc}:\n{tail(out)}"
        return None

    def c(self, b, cwd):
        dos = False
        for w in b.words:
            if w == "dos":
                dos = True
            elif w.endswith(".c") and "/" not in w:
                with open(os.path.join(cwd, w), "w", encoding="utf-8") as f:
                    f.write(b.text)
            else:
                return f"'{w}' is no word of a C block"
        tmp = self.new_scratch()
        src = os.path.join(tmp, "block.c")
        with open(src, "w", encoding="utf-8") as f:
            f.write(b.text)
        # The package headers without their // comments, for C89.
        inc89 = os.path.join(tmp, "c89")
        os.makedirs(inc89)
        for n in os.listdir(cwd):
            if n.endswith(".H") and os.path.isfile(os.path.join(cwd, n)):
                with open(os.path.join(cwd, n), encoding="latin-1") as f:
                    text = re.sub(r"//[^\r\n]*", "", f.read())
                with open(os.path.join(inc89, n), "w", encoding="latin-1") as f:
                    f.write(text)
        defines = [f"-D{w}=" for w in DOS_WORDS] if dos else []
        for std, incs in (("c99", ["-I", cwd]), ("c89", ["-I", inc89, "-I", cwd])):
            cmd = ["gcc", f"-std={std}", "-pedantic-errors", "-Wall", "-Wextra", "-Werror"] + defines + incs + \
                  ["-c", src, "-o", os.path.join(tmp, f"block-{std}.o")]
            rc, out = run(cmd, cwd, self.env)
            if rc != 0:
                return f"gcc -std={std} in {cwd}:\n{tail(out)}"
        return None

    def asm(self, b, cwd):
        if b.words:
            return f"'{b.words[0]}' is no word of an asm block"
        if not self.ml or not self.nm:
            return "no MASM-style assembler (llvm-ml and llvm-nm, Debian's llvm) is installed"
        tmp = self.new_scratch()
        src = os.path.join(tmp, "block.asm")
        with open(src, "w", encoding="latin-1", newline="") as f:
            f.write(b.text.replace("\n", "\r\n"))
        obj = os.path.join(tmp, "block.obj")
        rc, out = run([self.ml, "-m32", "/c", "/I", cwd, "/Fo", obj, src], cwd, self.env)
        if rc != 0:
            return f"llvm-ml in {cwd}:\n{tail(out)}"
        rc, out = run([self.nm, "--undefined-only", "--format=just-symbols", obj], cwd, self.env)
        declared = {m.group(1).upper() for m in re.finditer(r"(?im)^\s*EXTRN\s+(\w+)", b.text)}
        unknown = [s for s in out.split() if s.upper() not in declared]
        if rc != 0 or unknown:
            return f"symbols used but neither defined nor declared EXTRN: {' '.join(unknown) or out}"
        return None

    def copy_of(self, cwd):
        d = os.path.join(self.new_scratch(), "project")
        shutil.copytree(cwd, d, symlinks=True, ignore=shutil.ignore_patterns(".doc-test"))
        return d

    def make(self, b, cwd):
        if b.words:
            return f"'{b.words[0]}' is no word of a make block"
        d = self.copy_of(cwd)
        with open(os.path.join(d, "Makefile"), "w", encoding="utf-8") as f:
            f.write(b.text)
        rc, out = run(["make"], d, self.env)
        if rc != 0:
            return f"make in a copy of {cwd}:\n{tail(out)}"
        before = files_and_times(d)
        rc, out2 = run(["make"], d, self.env)
        again = changed(before, files_and_times(d))
        if rc != 0 or again:
            return f"a second make gave status {rc} and changed {again}:\n{tail(out2)}"
        return None

    def cmake(self, b, cwd):
        if b.words:
            return f"'{b.words[0]}' is no word of a cmake block"
        d = self.copy_of(cwd)
        text = b.text
        if "cmake_minimum_required" not in text:
            text = "cmake_minimum_required(VERSION 3.20)\nproject(docs NONE)\n" + text
        with open(os.path.join(d, "CMakeLists.txt"), "w", encoding="utf-8") as f:
            f.write(text)
        generators = ["Unix Makefiles"] + (["Ninja"] if shutil.which("ninja") else [])
        for g in generators:
            out_dir = os.path.join(d, "build-" + g.split()[0].lower())
            for cmd in (["cmake", "-S", d, "-B", out_dir, "-G", g], ["cmake", "--build", out_dir]):
                rc, out = run(cmd, d, self.env)
                if rc != 0:
                    return f"`{' '.join(cmd)}` ({g}):\n{tail(out)}"
            before = files_and_times(d)
            rc, out = run(["cmake", "--build", out_dir], d, self.env)
            again = changed(before, files_and_times(d))
            if rc != 0 or again:
                return f"a second build ({g}) gave status {rc} and changed {again}:\n{tail(out)}"
        return None

    def sh(self, b, cwd):
        if b.words:
            return f"'{b.words[0]}' is no word of an sh block", cwd
        tmp = self.new_scratch()
        state = os.path.join(tmp, "cwd")
        script = os.path.join(tmp, "block.sh")
        with open(script, "w", encoding="utf-8") as f:
            f.write("set -e -o pipefail\ncd " + shlex.quote(cwd) + "\n")
            f.write(b.text + "\npwd > " + shlex.quote(state) + "\n")
        rc, out = run(["bash", script], cwd, self.env)
        self.last_output = out
        b.ran = True
        if rc != 0:
            return f"status {rc} in {cwd}:\n{tail(out)}", cwd
        with open(state) as f:
            return None, f.read().strip()

    def output(self, b, before):
        if before is None or before.lang != "sh" or not before.ran:
            return "it follows no sh block that ran"
        squeeze = lambda line: " ".join(line.split())
        got = [squeeze(line) for line in self.last_output.split("\n")]
        at = 0
        for want in (squeeze(line) for line in b.text.split("\n")):
            if not want:
                continue
            try:
                at = got.index(want, at) + 1
            except ValueError:
                return f"the sh block of line {before.line} printed no line '{want}' there:\n{tail(self.last_output)}"
        return None


def code_blocks(build, source):
    build, source = os.path.abspath(build), os.path.abspath(source)
    failures, skipped, ran = [], [], 0
    with tempfile.TemporaryDirectory(prefix="tilmak-docs-") as work:
        reader = Reader(build, source, work)
        reader.lay_out()
        for page in pages(source):
            cwd = work
            before = None
            for b in blocks(source, page):
                what = None
                directive = b.directive
                previous, before = before, b
                if directive is not None:
                    if directive.startswith("skip:") and directive[5:].strip():
                        skipped.append(f"{b.where()}: {b.lang}: {directive[5:].strip()}")
                        continue
                    if directive == "output" and b.lang == "text":
                        what = reader.output(b, previous)
                    else:
                        what = f"'doc-test: {directive}' is no directive (skip: REASON; output before text)"
                elif b.lang == "text":
                    continue
                if what is None and directive is None:
                    if b.lang not in LANGUAGES:
                        what = (f"the block's language '{b.lang}' is none of {', '.join(sorted(LANGUAGES))}"
                                if b.lang else "the block names no language")
                    elif b.lang == "sh":
                        what, cwd = reader.sh(b, cwd)
                    else:
                        what = {"tilmak-script": reader.script, "c": reader.c, "asm": reader.asm,
                                "make": reader.make, "cmake": reader.cmake}[b.lang](b, cwd)
                ran += 1
                if what is None:
                    print(f"ok   {b.where()}: {b.lang}")
                else:
                    print(f"FAIL {b.where()}: {b.lang}: {what}")
                    failures.append(b.where())
    for s in skipped:
        print(f"skip {s}")
    print(f"{ran - len(failures)} passed, {len(failures)} failed, {len(skipped)} skipped")
    if failures:
        print("failing blocks: " + ", ".join(failures))
    return 1 if failures else 0


def slug(heading):
    """The anchor a heading gets on the usual Markdown renderers."""
    s = heading.strip().lower()
    s = re.sub(r"[`*_]", "", s)
    s = re.sub(r"[^\w\- ]", "", s)
    return s.replace(" ", "-")


def anchors(path):
    seen, out, fenced = {}, set(), False
    with open(path, encoding="utf-8") as f:
        for line in f:
            if FENCE.match(line.rstrip("\n")):
                fenced = not fenced
            if fenced:
                continue
            m = re.match(r"^#{1,6}\s+(.*?)\s*#*\s*$", line)
            if m:
                s = slug(m.group(1))
                n = seen.get(s, 0)
                seen[s] = n + 1
                out.add(s if n == 0 else f"{s}-{n}")
    return out


def links(source):
    source = os.path.abspath(source)
    bad = []
    count = 0
    for page in pages(source):
        path = os.path.join(source, page)
        fenced = False
        with open(path, encoding="utf-8") as f:
            for n, line in enumerate(f, 1):
                if FENCE.match(line.rstrip("\n")):
                    fenced = not fenced
                if fenced:
                    continue
                targets = re.findall(r"\]\(([^)\s]+)\)", line) + re.findall(r'src="([^"]+)"', line)
                for t in targets:
                    if re.match(r"^[a-z]+:", t):
                        continue
                    count += 1
                    file, _, frag = t.partition("#")
                    target = os.path.normpath(os.path.join(os.path.dirname(path), file)) if file else path
                    if not os.path.exists(target):
                        bad.append(f"{page}:{n}: '{t}': no such file")
                    elif frag and target.endswith(".md") and frag not in anchors(target):
                        bad.append(f"{page}:{n}: '{t}': no such heading in {os.path.relpath(target, source)}")
    for b in bad:
        print(b)
    print(f"{count - len(bad)} passed, {len(bad)} failed")
    return 1 if bad else 0


def option_words(help_text):
    """The option words of a help text: -E, -NUM=, --xms= ... (a dash that
    follows no letter, digit or dash, then letters, digits and dashes)."""
    words = set()
    for m in re.finditer(r"(?<![A-Za-z0-9-])(--?[A-Za-z0-9][A-Za-z0-9-]*=?)", help_text):
        words.add(m.group(1))
    return words


def options(tilmak, source):
    p = subprocess.run([tilmak, "--help"], capture_output=True, text=True, errors="replace",
                       stdin=subprocess.DEVNULL, timeout=TIMEOUT)
    words = option_words(p.stdout)
    with open(os.path.join(source, "docs", "options.md"), encoding="utf-8") as f:
        page = f.read()
    missing = sorted(w for w in words if "`" + w not in page)
    if p.returncode != 0 or len(words) < 10:
        print(f"tilmak --help gave status {p.returncode} and {len(words)} option words")
        return 1
    for w in missing:
        print(f"docs/options.md: the option {w} of tilmak --help is not in it (as `{w}...`)")
    print(f"{len(words) - len(missing)} passed, {len(missing)} failed")
    return 1 if missing else 0


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--options":
        sys.exit(options(sys.argv[2], sys.argv[3]))
    if len(sys.argv) == 3 and sys.argv[1] == "--links":
        sys.exit(links(sys.argv[2]))
    if len(sys.argv) == 3:
        sys.exit(code_blocks(sys.argv[1], sys.argv[2]))
    sys.exit(__doc__)
