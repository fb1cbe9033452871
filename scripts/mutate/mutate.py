#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
# SPDX-License-Identifier: MIT
"""Mutation testing of the tree (`make mutate`): small faults made one at a time, each
run against the tests of its folder; a mutant that no test fails is a behaviour no
test holds.

C++ and the build's own files are mutated here, line by line, in copies of the tree
(build-mutate/N/src, one per job, each with build folders of its own), never in
the checkout, and each copy is brought back to the checkout's bytes before a run, so
that an interrupted run leaves nothing behind. The page's modules that Node.js runs and
the server are Stryker's (npm), with its command runner on their Node.js tests; the
page's other modules take Stryker's mutants in the copies, each built into the site and
run in Chromium. Mutants listed in
scripts/mutate/equivalent.txt are counted apart and not reported again.

Usage: mutate.py [--jobs N] [--sample N] [--seed S] [PATH...]
PATH: a folder of FOLDERS or a file in one; none: every folder.
"""
import argparse
import fcntl
import json
import os
import random
import re
import shlex
import shutil
import signal
import subprocess
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass, field
from pathlib import Path
from queue import Queue

ROOT = Path(__file__).resolve().parents[2]
WORK = ROOT / "build-mutate"
EQUIVALENT_LIST = ROOT / "scripts/mutate/equivalent.txt"

# The native tests a mutant of the shipped C++ runs against: all of them but those that
# need the machine alone (an X server each, a virtual console), a release build of their
# own (make run) or the Windows build (the copies' dev builds run those too); every other
# case takes under a second.
MACHINE_ALONE_TESTS = "MakeRun|Xterm|KittyLightTheme|LinuxConsole"
# CTest in the copy's dev build (the tests run in the copy's source folder).
CTEST = ["ctest", "--test-dir", "../build", "--stop-on-failure", "--timeout", "120"]
NATIVE_TESTS = CTEST + ["-E", MACHINE_ALONE_TESTS + "|^Windows|^wine_|^windows_programs|^windows_zip"]
NATIVE_AND_WINDOWS_TESTS = CTEST + ["-E", MACHINE_ALONE_TESTS]
WINDOWS_TESTS = CTEST + ["-R", "^Windows|^wine_|windows_programs"]
# The page in Chromium, over the copy's site, with the copy's programs for the reference answers.
BROWSER_TESTS = ["sh", "-c", "BROWSER=chromium node tests/web/run_with_time_limit.mjs 600 tests/web/*.test.mjs"]
# What the web preset's environment gives its builds (Debian's acorn, for Emscripten's optimiser), which a
# build run by its folder rather than by its preset does not get.
BUILD_ENVIRONMENT = {"NODE_PATH": "/usr/share/nodejs"}


@dataclass
class Folder:
    """A folder and how its mutants are made: cpp (this script's operators), js (Stryker's, run
    by Stryker), page (Stryker's, made in the copies), lines (a build file: each meaningful line
    removed). Except for js, each mutant is built in the copy's `builds` (the dev build and, for
    Windows, its mingw-w64 build, for the page its web build) and `tests` run in the copy."""
    path: str
    kind: str
    files: list
    tests: list = field(default_factory=list)
    builds: tuple = ("build",)
    # The builds made again from nothing for each mutant: for a build file whose mutant they would
    # not see otherwise (a cached find_program, an output left by the build before).
    fresh: tuple = ()


def folder_table():
    def sources(folder, suffixes=(".cpp", ".h")):
        return sorted(str(p.relative_to(ROOT)) for p in (ROOT / folder).iterdir()
                      if p.suffix in suffixes and p.is_file())
    node_units = "tests/web/unit"
    # The newest edges first, so that a run stopped early has measured them.
    table = [Folder("console/windows", "cpp", sources("console/windows"), WINDOWS_TESTS,
                    ("build", "build-windows")),
             # The Windows zip, checked by its test in the dev build.
             Folder("cmake/windows_zip.cmake", "lines", ["cmake/windows_zip.cmake"],
                    CTEST + ["-R", "windows_zip"], ("build", "build-windows"), fresh=("build-windows",)),
             # The tests by their files' names (a shell's patterns), so that a new file of them is run too.
             Folder("web/server", "js", ["web/server/serve.mjs"],
                    [f"{node_units}/serve*.test.mjs", f"{node_units}/nginx*.test.mjs"]),
             # The nginx block as the web build writes it, in Debian's nginx beside serve.mjs.
             Folder("web/server/nginx.conf.in", "lines", ["web/server/nginx.conf.in"],
                    ["sh", "-c", f"node --test {node_units}/nginx*.test.mjs"], ("build-web",))]
    table += [Folder(f, "cpp", sources(f), NATIVE_TESTS) for f in (
        "console/posix", "console/alsa", "console/services", "console/vt", "console/libc", "console/core")]
    # The edges' interfaces hold code of the Windows edges too (the PC's keys): both builds, both suites.
    table.append(Folder("console/edges", "cpp", sources("console/edges"), NATIVE_AND_WINDOWS_TESTS,
                        ("build", "build-windows")))
    table += [Folder(f, "cpp", sources(f), NATIVE_TESTS) for f in ("console/fake", "console", "quiz", "sweep")]
    # The package and the menu entry it installs: built by scripts/build-deb.sh, which fails on
    # lintian's findings and on those of scripts/check-deb.sh; the entry validated first.
    package_tests = ["sh", "-c", "desktop-file-validate desktop/*.desktop && scripts/build-deb.sh"]
    table += [Folder(f, "lines", [f], package_tests, ())
              for f in ("cmake/packaging.cmake", "desktop/example.tuperalomina.tuperalomina.desktop")]
    # The browser's edges, each mutant built into the copy's site and run in Chromium.
    table.append(Folder("console/web", "cpp", sources("console/web"), BROWSER_TESTS, ("build", "build-web")))
    table += [
        # The page's modules that Node.js runs, through Stryker.
        Folder("web", "js", ["web/audio.mjs", "web/key_queue.mjs", "web/palette.mjs", "web/run.mjs"],
               [f"{node_units}/audio*.test.mjs", f"{node_units}/key_queue*.test.mjs",
                f"{node_units}/palette*.test.mjs", f"{node_units}/run.test.mjs"]),
        Folder("tests/web", "js", ["tests/web/run_with_time_limit.mjs"],
               [f"{node_units}/run_with_time_limit.test.mjs"]),
    ]
    # The modules that only a browser runs, the worker and the programs' host among them: a row
    # each, named by its file, as the folder's Node.js modules have a row of their own above.
    browser_only = ["web/app.js", "web/blink_addon.mjs", "web/boot.js", "web/offline.mjs", "web/program_loader.mjs",
                    "web/screen.mjs", "web/service_worker.js", "web/starter.mjs", "console/web/web_host.js"]
    table += [Folder(f, "page", [f], BROWSER_TESTS, ("build", "build-web")) for f in browser_only]
    return table


# ---- C++ mutants -------------------------------------------------------------------------

# Binary operators as clang-format spaces them (a template's <> has no spaces), each with
# what it becomes.
SPACED = {"<": ["<="], "<=": ["<"], ">": [">="], ">=": [">"], "==": ["!="], "!=": ["=="],
          "&&": ["||"], "||": ["&&"], "+": ["-"], "-": ["+"], "*": ["/"], "/": ["*"], "%": ["*"],
          "+=": ["-="], "-=": ["+="], "<<": [">>"], ">>": ["<<"], "&": ["|"], "|": ["&"],
          "|=": ["&="], "&=": ["|="]}
SPACED_RE = re.compile(r"(?<= )(" + "|".join(sorted(map(re.escape, SPACED), key=len, reverse=True)) + r")(?= )")
INTEGER_RE = re.compile(r"(?<![\w.'])(0[xX][0-9a-fA-F]+|\d+)([uUlL]*)(?![\w.'])")
BOOL_RE = re.compile(r"\b(true|false)\b")
STEP_RE = re.compile(r"\+\+|--")
CONDITION_RE = re.compile(r"\b(if|while) \(")
CALL_RE = re.compile(r"^[A-Za-z_][\w:.\[\]]*(->[\w]+)*\(.*\);$")
JUMP_RE = re.compile(r"^(return|continue|break);$")
NOT_A_CALL = re.compile(r"^(return|if|while|for|switch|case|static_assert|using|typedef|delete|throw)\b")


@dataclass
class Mutant:
    file: str
    line: int  # from 1
    original: str  # the line as written
    mutated: str  # the line as mutated ("" when removed)
    operator: str
    status: str = ""
    seconds: float = 0.0
    stryker: dict = None  # Stryker's mutant, for its run
    span: int = 1  # the lines `mutated` takes the place of, from `line`

    def key(self):
        return (self.file, self.original.strip(), self.mutated.strip())

    def describe(self):
        return f"{self.file}:{self.line}: {self.original.strip()}\n    -> {self.mutated.strip() or '(removed)'}"


def code_mask(text):
    """For each character of a C++ or JavaScript text, whether it is code: not in a comment,
    a string or a character literal."""
    mask = [True] * len(text)
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
        elif c in "\"'" and not (c == "'" and i > 0 and text[i - 1].isalnum()):
            end = i + 1
            while end < n and text[end] != c and text[end] != "\n":
                end += 2 if text[end] == "\\" else 1
            end = min(end + 1, n)
        else:
            i += 1
            continue
        for k in range(i, end):
            mask[k] = text[k] == "\n"
        i = end
    return mask


def balanced_end(line, start):
    """The index of the parenthesis closing the one at start, or -1."""
    depth = 0
    for i in range(start, len(line)):
        depth += {"(": 1, ")": -1}.get(line[i], 0)
        if depth == 0:
            return i
    return -1


def cpp_mutants(path):
    text = (ROOT / path).read_text(encoding="utf-8")
    mask = code_mask(text)
    mutants, offset = [], 0
    for number, line in enumerate(text.split("\n"), 1):
        code = "".join(ch if mask[offset + k] else " " for k, ch in enumerate(line))
        offset += len(line) + 1
        stripped = code.strip()
        if not stripped or stripped.startswith("#") or "static_assert" in code:
            continue

        def change(start, end, replacement, operator):
            mutants.append(Mutant(path, number, line, line[:start] + replacement + line[end:], operator))
        for m in SPACED_RE.finditer(code):
            for replacement in SPACED[m.group(1)]:
                change(m.start(), m.end(), replacement, "operator")
        for m in INTEGER_RE.finditer(code):
            value = int(m.group(1), 0)
            digits = hex(value + 1) if m.group(1).lower().startswith("0x") else str(value + 1)
            change(m.start(1), m.end(1), digits, "constant")
        for m in BOOL_RE.finditer(code):
            change(m.start(), m.end(), "false" if m.group(1) == "true" else "true", "constant")
        for m in STEP_RE.finditer(code):
            change(m.start(), m.end(), "--" if m.group() == "++" else "++", "operator")
        for m in CONDITION_RE.finditer(code):
            close = balanced_end(code, m.end() - 1)
            condition = code[m.end():close]
            # A lone == or != inverted is the operator's own mutant.
            lone_equality = re.fullmatch(r"[^&|<>]* [!=]= [^&|<>]*", condition)
            if close > 0 and not lone_equality:
                change(m.end(), close, "!(" + line[m.end():close] + ")", "branch")
        if (CALL_RE.match(stripped) and not NOT_A_CALL.match(stripped)
                and balanced_end(stripped, stripped.index("(")) == len(stripped) - 2) or JUMP_RE.match(stripped):
            mutants.append(Mutant(path, number, line, "", "removed"))
    return mutants


# ---- Build files: a line at a time removed ----------------------------------------------

def line_mutants(path):
    mutants = []
    for number, line in enumerate((ROOT / path).read_text(encoding="utf-8").split("\n"), 1):
        stripped = line.strip()
        # A directive of its own (nginx: NAME VALUE...; a desktop file: KEY=VALUE; CMake: command(...)).
        if stripped and not stripped.startswith("#") and not stripped.endswith("{") and stripped != "}":
            mutants.append(Mutant(path, number, line, "", "removed"))
    return mutants


# ---- The copies of the tree -------------------------------------------------------------

def tree_files():
    listing = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                             cwd=ROOT, check=True, capture_output=True).stdout.decode()
    return [f for f in listing.split("\0") if f and (ROOT / f).is_file()]


class Slot:
    """A copy of the tree and its builds, where one mutant at a time is made."""

    def __init__(self, number, files):
        # Short: a test of the terminal's lines wraps the program's path after the shell's job line.
        self.dir = WORK / str(number)
        self.src = self.dir / "src"
        self.process = None
        self.sync(files)

    def sync(self, files):
        """The copy made the checkout's bytes again, changing only files that differ, so that
        the builds stay incremental."""
        wanted = set(files)
        for folder, subfolders, names in os.walk(self.src):
            subfolders[:] = [s for s in subfolders if not (Path(folder) / s).is_symlink()]
            for name in names:
                path = Path(folder) / name
                if not path.is_symlink() and str(path.relative_to(self.src)) not in wanted:
                    path.unlink()
        for name in files:
            source, copy = ROOT / name, self.src / name
            data = source.read_bytes()
            if not copy.is_file() or copy.read_bytes() != data:
                copy.parent.mkdir(parents=True, exist_ok=True)
                copy.write_bytes(data)
                shutil.copymode(source, copy)
        link = self.src / "node_modules"
        if not link.exists() and (ROOT / "node_modules").is_dir():
            link.symlink_to(ROOT / "node_modules")

    def configure(self, builds):
        for build in builds:
            if not (self.dir / build / "CMakeCache.txt").exists():
                run_quietly(configure_command(self, build), self.src)

    def run(self, command, limit, env=None, log=None):
        """Runs a command in its own process group; True when it passed, False when it failed,
        None when it outlived its limit (then it is ended, with all it started)."""
        output = open(log, "w") if log else subprocess.DEVNULL
        # Contained, so that what the tests started and left (a browser puppeteer detached) ends with them.
        contained = [sys.executable, str(ROOT / "scripts/mutate/run_contained.py")] + command
        self.process = subprocess.Popen(contained, cwd=self.src, stdout=output, stderr=subprocess.STDOUT,
                                        start_new_session=True, env={**os.environ, **(env or {})})
        try:
            return self.process.wait(timeout=limit) == 0
        except subprocess.TimeoutExpired:
            return None
        finally:
            end_group(self.process)
            self.process = None
            if log:
                output.close()


def end_group(process):
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    process.wait()


def run_quietly(command, cwd):
    result = subprocess.run(command, cwd=cwd, capture_output=True, text=True, env={**os.environ, **BUILD_ENVIRONMENT})
    if result.returncode != 0:
        sys.exit(f"mutate: {' '.join(map(str, command))} failed:\n{result.stdout}{result.stderr}")


def configure_command(slot, build):
    preset = {"build": "dev", "build-windows": "windows", "build-web": "web"}[build]
    extra = [f"-DWINDOWS_BIN_DIR={slot.dir / 'build-windows/bin'}"] if build == "build" else []
    return ["cmake", "--preset", preset, "-S", str(slot.src), "-B", str(slot.dir / build)] + extra


def build_commands(slot, folder):
    commands = []
    for build in folder.builds:
        if build in folder.fresh:
            commands += [["cmake", "-E", "rm", "-rf", str(slot.dir / build)], configure_command(slot, build)]
        commands.append(["cmake", "--build", str(slot.dir / build), "-j", "2"])
    return commands


def test_environment(slot):
    return {"SITE_DIR": str(slot.dir / "build-web/site"), "BIN_DIR": str(slot.dir / "build/bin")}


# ---- Running ------------------------------------------------------------------------------

class Run:
    def __init__(self, jobs):
        self.slots = Queue()
        self.all_slots = []
        self.jobs = jobs
        self.lock = threading.Lock()
        self.done = 0
        self.stopping = False

    def prepare(self, folders):
        files = tree_files()
        builds = []
        for folder in folders:
            if folder.kind != "js":
                builds += list(folder.builds)
        builds = sorted(set(builds), key=("build-windows", "build-web", "build").index)

        def make(number):
            slot = Slot(number, files)
            slot.configure(builds)
            for build in builds:
                run_quietly(["cmake", "--build", str(slot.dir / build), "-j", "2"], slot.src)
            return slot
        with ThreadPoolExecutor(self.jobs) as pool:
            self.all_slots = list(pool.map(make, range(self.jobs)))
        for slot in self.all_slots:
            self.slots.put(slot)

    def baseline(self, folder):
        """The time the folder's tests take with no mutant, from which a mutant's limit follows;
        a folder whose tests fail without a mutant is not measured."""
        slot = self.slots.get()
        log = WORK / f"baseline-{folder.path.replace('/', '_')}.log"
        try:
            # Built again first: the copy's builds may still hold the last mutant of another folder.
            if not all(slot.run(command, 600, BUILD_ENVIRONMENT, log) for command in build_commands(slot, folder)):
                return None
            start = time.monotonic()
            passed = slot.run(folder.tests, 600, test_environment(slot), log)
            return time.monotonic() - start if passed else None
        finally:
            self.slots.put(slot)

    def try_mutant(self, folder, mutant, limit, total):
        if self.stopping:
            return
        slot = self.slots.get()
        target = slot.src / mutant.file
        original = (ROOT / mutant.file).read_bytes()
        start = time.monotonic()
        try:
            lines = original.decode("utf-8").split("\n")
            lines[mutant.line - 1:mutant.line - 1 + mutant.span] = [mutant.mutated]
            target.write_bytes("\n".join(lines).encode("utf-8"))
            built = all(slot.run(command, 600, BUILD_ENVIRONMENT) for command in build_commands(slot, folder))
            if not built:
                mutant.status = "not built"
            else:
                passed = slot.run(folder.tests, limit, test_environment(slot))
                mutant.status = {True: "survived", False: "killed", None: "timed out"}[passed]
        finally:
            target.write_bytes(original)
            if self.stopping:
                mutant.status = ""  # ended by the stop: not measured
            mutant.seconds = time.monotonic() - start
            self.slots.put(slot)
            with self.lock:
                self.done += 1
                change = f": {mutant.original.strip()} -> {mutant.mutated.strip() or '(removed)'}" \
                    if mutant.status == "survived" else ""
                print(f"  [{self.done}/{total}] {mutant.status:9} {mutant.file}:{mutant.line} ({mutant.seconds:.0f} s)"
                      f"{change}", flush=True)

    def run_lines(self, folder, mutants):
        self.done = 0
        seconds = self.baseline(folder)
        if seconds is None:
            print(f"{folder.path}: its tests fail with no mutant (build-mutate/baseline-"
                  f"{folder.path.replace('/', '_')}.log); not measured", file=sys.stderr)
            for mutant in mutants:
                mutant.status = "not measured"
            return
        # Room for a busy machine: a mutant that outlives it hangs or waits far longer than the tests.
        limit = 4 * seconds + 60
        with ThreadPoolExecutor(self.jobs) as pool:
            try:
                for future in [pool.submit(self.try_mutant, folder, m, limit, len(mutants)) for m in mutants]:
                    future.result()
            except KeyboardInterrupt:
                self.stop()  # the mutants not begun return at once, those running are ended and undone
                raise

    def stop(self):
        self.stopping = True
        for slot in self.all_slots:
            if slot.process:
                end_group(slot.process)


def stryker_run(folder, mutants, jobs, sampled):
    """Runs Stryker's command runner on the folder's files (only the sampled mutants' places when
    sampling) and reads each mutant's status from its JSON report."""
    out = WORK / "stryker" / folder.path.replace("/", "_")
    out.mkdir(parents=True, exist_ok=True)
    for folder_made in (WORK, out.parent, out):
        folder_made.chmod(0o755)
    if sampled:
        # Stryker's ranges count lines from 1 and columns from 0, as its instrumenter's columns.
        mutate = [f"{m.file}:{loc['start']['line'] + 1}:{loc['start']['column']}-"
                  f"{loc['end']['line'] + 1}:{loc['end']['column']}"
                  for m in mutants for loc in [m.stryker["location"]]]
    else:
        mutate = folder.files
    config = {
        "testRunner": "command",
        # The sandbox is made readable by all, as the checkout is, for the tests that serve it as nobody.
        # Contained: Stryker ends a timed-out run by its tree, which misses the processes whose parent has gone.
        "commandRunner": {"command": shlex.join(["python3", str(ROOT / "scripts/mutate/run_contained.py"), "sh", "-c",
                                                 "chmod a+rx . && node --test " + " ".join(folder.tests)])},
        "mutate": sorted(set(mutate)),
        "coverageAnalysis": "off",
        "concurrency": jobs,
        "reporters": ["json"],
        "jsonReporter": {"fileName": str(out / "mutation.json")},
        "tempDirName": str((out / "sandbox").relative_to(ROOT)),
        "ignorePatterns": ["/build*", "/.git", "/docs", "/desktop", "/fuzz", "/bench"],
        "timeoutMS": 20000,
        "cleanTempDir": "always",
        "logLevel": "warn",
    }
    config_file = out / "stryker.config.json"
    config_file.write_text(json.dumps(config, indent=1))
    environment = {**os.environ, "SITE_DIR": str(ROOT / "build-web/site"), "BIN_DIR": str(ROOT / "build/bin")}
    start = time.monotonic()
    result = subprocess.run([str(ROOT / "node_modules/.bin/stryker"), "run", str(config_file)], cwd=ROOT,
                            env=environment)
    # A mutant's share of the run, as a job's time: for the estimate of a full run.
    share = (time.monotonic() - start) * jobs / max(len(mutants), 1)
    if result.returncode != 0:
        print(f"{folder.path}: Stryker failed (above); not measured", file=sys.stderr)
        for m in mutants:
            m.status = "not measured"
        return
    report = json.loads((out / "mutation.json").read_text())
    status = {"Killed": "killed", "Survived": "survived", "NoCoverage": "survived", "Timeout": "timed out",
              "CompileError": "not built", "RuntimeError": "killed", "Ignored": "not built"}
    found = {}
    for name, entry in report["files"].items():
        for m in entry["mutants"]:
            start, end = m["location"]["start"], m["location"]["end"]
            found[(name, start["line"], start["column"], end["line"], end["column"], m["replacement"])] = m["status"]
    for m in mutants:
        loc = m.stryker["location"]
        key = (m.file, loc["start"]["line"] + 1, loc["start"]["column"] + 1, loc["end"]["line"] + 1,
               loc["end"]["column"] + 1, m.stryker["replacement"])
        m.status = status.get(found.get(key), "not built")
        m.seconds = share


def js_mutants(folder):
    listing = subprocess.run(["node", str(ROOT / "scripts/mutate/list_js_mutants.mjs")] + folder.files, cwd=ROOT,
                             check=True, capture_output=True, text=True).stdout
    mutants = []
    for m in json.loads(listing):
        lines = (ROOT / m["fileName"]).read_text(encoding="utf-8").split("\n")
        start, end = m["location"]["start"], m["location"]["end"]
        first, last = lines[start["line"]], lines[end["line"]]
        replacement = " ".join(part.strip() for part in m["replacement"].split("\n"))
        mutated = first[:start["column"]] + replacement + last[end["column"]:]
        mutants.append(Mutant(m["fileName"], start["line"] + 1, first, mutated, m["mutatorName"], stryker=m,
                              span=end["line"] - start["line"] + 1))
    return mutants


# ---- The report ----------------------------------------------------------------------------

def read_equivalents():
    """The equivalent mutants: per mutant a line "FILE:LINE: ORIGINAL", a line "-> MUTATED"
    and a line "because REASON" (the line number is not compared, only the texts)."""
    equivalents = {}
    if not EQUIVALENT_LIST.exists():
        return equivalents
    lines = [line for line in EQUIVALENT_LIST.read_text(encoding="utf-8").split("\n")
             if line.strip() and not line.startswith("#")]
    for head, arrow, reason in zip(lines[0::3], lines[1::3], lines[2::3]):
        match = re.match(r"([^:]+):\d+: (.*)$", head)
        if not match or not arrow.strip().startswith("->") or not reason.strip().startswith("because"):
            sys.exit(f"mutate: {EQUIVALENT_LIST}: cannot read the entry at {head!r}")
        mutated = arrow.strip()[2:].strip()
        equivalents[(match.group(1), match.group(2).strip(), "" if mutated == "(removed)" else mutated)] = reason
    return equivalents


def report(results, equivalents, started, name, jobs):
    out = []
    width = max([24] + [len(folder.path) for folder, _, _ in results])
    out.append(f"{'folder':{width}} {'made':>5} {'killed':>6} {'survived':>8} {'timed out':>9} "
               f"{'equivalent':>10} {'not built':>9} {'score':>6} {'of all':>6}")
    survivors = []
    full_run_seconds = 0.0
    for folder, mutants, all_count in results:
        if mutants:
            full_run_seconds += sum(m.seconds for m in mutants) / len(mutants) * all_count
        counts = {s: 0 for s in ("killed", "survived", "timed out", "equivalent", "not built", "not measured")}
        for m in mutants:
            status = m.status
            if status == "survived" and m.key() in equivalents:
                status = "equivalent"
            counts[status] += 1
            if status == "survived":
                survivors.append(m)
        made = counts["killed"] + counts["survived"] + counts["timed out"] + counts["equivalent"]
        caught = counts["killed"] + counts["timed out"]
        score = f"{100 * caught / (made - counts['equivalent']):.0f} %" if made > counts["equivalent"] else "-"
        out.append(f"{folder.path:{width}} {made:5} {counts['killed']:6} {counts['survived']:8} {counts['timed out']:9} "
                   f"{counts['equivalent']:10} {counts['not built']:9} {score:>6} {all_count:6}")
    out.append(f"\n{time.monotonic() - started:.0f} s in all. Score: killed and timed out, of those made that are "
               f"not equivalent; not built: the mutant did not compile, not counted; of all: the folder's mutants.")
    if any(len(ms) < n for _, ms, n in results) and full_run_seconds:
        two_cores = f", {full_run_seconds / 2 / 60:.0f} min with 2 (two cores)" if jobs != 2 else " (two cores)"
        out.append(f"Every mutant of these folders at this run's time per mutant: about "
                   f"{full_run_seconds / jobs / 60:.0f} min with {jobs} jobs{two_cores}.")
    if survivors:
        out.append("\nSurvivors (each: kill it with a test of the behaviour, or add it with a reason to "
                   "scripts/mutate/equivalent.txt):")
        out += [m.describe() for m in survivors]
    text = "\n".join(out)
    print("\n" + text)
    (WORK / f"{name}.txt").write_text(text + "\n")
    (WORK / f"{name}.json").write_text(json.dumps(
        [{**{k: v for k, v in vars(m).items() if k != "stryker"}, "folder": f.path} for f, ms, _ in results for m in ms],
        indent=1))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--jobs", type=int, default=4, help="mutants at a time (each in its own copy)")
    parser.add_argument("--sample", type=int, default=0, help="at most N mutants per folder, chosen by --seed")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--report", default="report", help="the report's name in build-mutate/ (.txt, .json)")
    parser.add_argument("paths", nargs="*", help="folders or files (from the project root); none: all")
    args = parser.parse_args()

    table = folder_table()
    wanted = [p.rstrip("/") for p in args.paths]
    chosen = []
    for folder in table:
        if not wanted or any(folder.path == w or folder.path.startswith(w + "/") for w in wanted):
            chosen.append(folder)
        elif any(w in folder.files for w in wanted):
            chosen.append(Folder(folder.path, folder.kind, [w for w in wanted if w in folder.files],
                                 folder.tests, folder.builds))
    unknown = [w for w in wanted if not any(f.path == w or f.path.startswith(w + "/") or w in f.files
                                            for f in table)]
    if unknown:
        sys.exit(f"mutate: {', '.join(unknown)}: no folder or file of the table: "
                 f"{', '.join(f.path for f in table)}")

    started = time.monotonic()
    WORK.mkdir(exist_ok=True)
    run = Run(args.jobs)
    def interrupt(*_):
        raise KeyboardInterrupt
    signal.signal(signal.SIGTERM, interrupt)
    results = []
    try:
        if any(f.kind != "js" for f in chosen):
            # One run at a time owns the copies.
            lock = open(WORK / "copies.lock", "w")
            try:
                fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
            except BlockingIOError:
                sys.exit("mutate: another run is using build-mutate/'s copies; wait for it to end")
            print("mutate: copying the tree and building its copies", flush=True)
            run.prepare(chosen)
        for folder in chosen:
            mutants = js_mutants(folder) if folder.kind in ("js", "page") else \
                [m for f in folder.files for m in (line_mutants(f) if folder.kind == "lines" else cpp_mutants(f))]
            all_count = len(mutants)
            if args.sample and len(mutants) > args.sample:
                mutants = sorted(random.Random(f"{args.seed}:{folder.path}").sample(mutants, args.sample),
                                 key=lambda m: (m.file, m.line))
            print(f"mutate: {folder.path}: {len(mutants)} mutants", flush=True)
            # In the results before it runs, so that a stop reports what it measured.
            results.append((folder, mutants, all_count))
            if folder.kind == "js":
                stryker_run(folder, mutants, args.jobs, bool(args.sample))
            else:
                run.run_lines(folder, mutants)
    except KeyboardInterrupt:
        run.stop()
        print("mutate: stopped; the copies are made the checkout's again at the next run", file=sys.stderr)
        results = [(f, [m for m in ms if m.status], n) for f, ms, n in results]
    report(results, read_equivalents(), started, args.report, args.jobs)


if __name__ == "__main__":
    main()
