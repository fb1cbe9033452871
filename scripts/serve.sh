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
node "$(dirname "$0")/../web/server/serve.mjs" "$@" &
server=$!
stopped=""
stop() {
    stopped=1
    kill -TERM "$server" 2>/dev/null
}
trap stop INT TERM HUP QUIT

# SIGHUP, SIGINT, SIGQUIT and SIGTERM as bits of SigBlk in /proc/PID/status.
handled_signals=$(((1 << 0) | (1 << 1) | (1 << 2) | (1 << 14)))
make_got_a_signal() {
    local parent blocked
    read -r _ _ _ parent _ <"/proc/$$/stat"
    [ "$parent" = "$make_pid" ] || return 0
    blocked=$(sed -n 's/^SigBlk:\t//p' "/proc/$make_pid/status")
    ((0x$blocked & handled_signals))
}

while [ -z "$stopped" ] && kill -0 "$server" 2>/dev/null; do
    make_got_a_signal && stop
    sleep 0.2
done
wait "$server"
status=$?
[ -n "$stopped" ] && exit 0
exit "$status"
