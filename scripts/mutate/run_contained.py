#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
# SPDX-License-Identifier: MIT
"""Runs a command and, once it has ended, ends every process it started: for Stryker's
command runner, which kills a timed-out run's tree by its parents, so that a process whose
parent has gone (a detached child, a server whose test was killed) kept running after it.

Each process of the command carries a mark in its environment, which it passes on to its
children whatever their group or session; the processes with the mark are killed when the
command exits, and again by a guard outside the command's tree when this process dies,
also by SIGKILL, which no handler here would see.

Usage: run_contained.py COMMAND [ARG...]; exits with the command's status.
"""
import os
import signal
import subprocess
import sys
import time

MARK_NAME = "RUN_CONTAINED_MARK"


def marked_processes(entry):
    for name in os.listdir("/proc"):
        if name.isdigit():
            try:
                with open(f"/proc/{name}/environ", "rb") as environ:
                    # A process that has exited has an empty environment here: it needs no end.
                    if entry in environ.read().split(b"\0"):
                        yield int(name)
            except OSError:
                pass  # gone, or not ours to read


def end_marked(entry):
    refused = set()  # another user's, whose environment was readable
    # Again until none is left, for the children a process made as the last look passed it.
    while found := [pid for pid in marked_processes(entry) if pid not in refused]:
        for pid in found:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            except PermissionError:
                refused.add(pid)
        time.sleep(0.01)


def start_guard(entry):
    """A process outside this one's tree (its parent gone at once, in a session of its own, so
    neither a tree's kill nor a terminal's Ctrl+C reaches it) that ends the marked processes
    once this process has died: it waits for the end of a pipe only this process holds."""
    read_end, write_end = os.pipe()  # not inherited by the command
    middle = os.fork()
    if middle == 0:
        os.setsid()
        if os.fork() == 0:
            os.close(write_end)
            quiet = os.open(os.devnull, os.O_RDWR)
            for stream in (0, 1, 2):
                os.dup2(quiet, stream)
            os.read(read_end, 1)
            end_marked(entry)
        os._exit(0)
    os.waitpid(middle, 0)
    os.close(read_end)
    return write_end


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__.split("\n\n")[-1])
    mark = f"{os.getpid()}.{time.time_ns()}"
    entry = f"{MARK_NAME}={mark}".encode()
    start_guard(entry)
    status = subprocess.run(sys.argv[1:], env={**os.environ, MARK_NAME: mark}).returncode
    end_marked(entry)
    sys.exit(status if status >= 0 else 128 - status)


if __name__ == "__main__":
    main()
