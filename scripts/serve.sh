#!/bin/bash
# SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
# SPDX-License-Identifier: MIT
# Serves the site for `make serve` until make gets a signal, and then ends with
# 0, so that make ends with no message of its own, as `make run` does. make
# passes SIGTERM on to its recipe, but at SIGINT, SIGHUP or SIGQUIT sent to make
# alone (not to the terminal's foreground job, as Ctrl+C is) it only waits for
# the recipe, with that signal blocked while it does: that block, read from
# /proc, is what this watches for, and make gone (a signal it does not handle).
# Usage: scripts/serve.sh SITE_DIR [PORT]
set -u

make_pid=$PPID
server=""
stopped=""
stop() {
    stopped=1
    [ -z "$server" ] || kill -TERM "$server" 2>/dev/null
}
# Before the server starts, so that no signal finds this script without it.
trap stop INT TERM HUP QUIT
node "$(dirname "$0")/../web/server/serve.mjs" "$@" &
server=$!
[ -z "$stopped" ] || stop

# SIGHUP, SIGINT, SIGQUIT and SIGTERM as bits of SigBlk in /proc/PID/status.
handled_signals=$(((1 << 0) | (1 << 1) | (1 << 2) | (1 << 14)))
# make blocks these signals for a moment too as it starts a recipe, running; only
# in its handler does it sleep with one blocked, waiting for the recipe.
make_got_a_signal() {
    local parent name value state="" blocked=0
    read -r _ _ _ parent _ <"/proc/$$/stat"
    [ "$parent" = "$make_pid" ] || return 0
    while read -r name value _; do
        case $name in
            State:) state=$value ;;
            SigBlk:) blocked=$value ;;
        esac
    done <"/proc/$make_pid/status"
    [ "$state" = S ] && ((0x$blocked & handled_signals))
}

# A pause that a signal ends at once, and whose end by the signal of a closed
# terminal bash does not report, as it does a command's in the foreground.
pause() {
    sleep "$1" &
    wait $!
}

while [ -z "$stopped" ] && kill -0 "$server" 2>/dev/null; do
    make_got_a_signal && stop
    pause 0.2
done
wait "$server"
status=$?
# A signal trapped meanwhile ends that wait early, with the server still ending.
while kill -0 "$server" 2>/dev/null; do
    wait "$server"
done
[ -z "$stopped" ] && exit "$status"
# At a signal to the whole job, make's handler may not have run yet: ended before it
# does, this races make's own wait ("make: *** wait: No child processes"). A second
# at most, for a make that ignores the signal.
for _ in 1 2 3 4 5 6 7 8 9 10; do
    make_got_a_signal && break
    pause 0.1
done
exit 0
