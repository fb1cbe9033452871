#!/bin/bash
# SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
# SPDX-License-Identifier: MIT
# Runs a program for `make run` as the terminal's foreground job, so that the
# terminal's Ctrl+C and Ctrl+Z reach the program alone and not make, and ends
# with 0 when the program ended as it may (0, or 255 after a break or the end
# of its input): the quiz's own "^C" is the last thing on the screen.
# Usage: scripts/play.sh PROGRAM
set -u

# Waits while the program is stopped by Ctrl+Z: stops make too, so that the
# user's shell sees its job stopped, and when its `fg` continues make,
# continues the program in the foreground. Recursion, not a loop: bash breaks
# out of a loop whose foreground job stops.
follow_stops() {
    if jobs %% >/dev/null 2>&1; then
        kill -STOP 0
        fg >/dev/null
        follow_stops $?
        return
    fi
    case $1 in
        0 | 255) exit 0 ;;
        *) exit "$1" ;;
    esac
}

# Job control gives the program a process group of its own, in the foreground;
# only a terminal has a foreground.
[ -t 0 ] && set -m
"$1"
follow_stops $?
