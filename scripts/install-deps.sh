#!/bin/bash
# SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
# SPDX-License-Identifier: MIT
# Installs the Debian packages that building and testing need, when they are missing.
# Usage: scripts/install-deps.sh PACKAGE...
set -euo pipefail

missing=()
for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    sudo=()
elif command -v sudo >/dev/null 2>&1; then
    sudo=(sudo)
else
    echo "install-deps: missing packages: ${missing[*]}; install them as root (no sudo here)" >&2
    exit 1
fi

# Another apt or dpkg run (unattended upgrades, another terminal) may hold their locks:
# wait for it, saying whom for. apt-get install waits by itself, apt-get update does not.
lock_timeout_s=900
apt_locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock)

# The processes holding those locks: apt and dpkg take them with fcntl, which /proc/locks lists by inode.
lock_holders() {
    local inodes
    inodes=$(stat -c %i "${apt_locks[@]}" 2>/dev/null | paste -sd '|') || true
    [ -n "$inodes" ] || return 0
    awk -v pattern=":($inodes)\$" '{ for (i = 2; i <= NF; i++) if ($i ~ pattern) { print $(i - 1); break } }' \
        /proc/locks | sort -u | paste -sd ,
}

wait_for_locks() {
    local waited_s=0 holders
    while holders=$(lock_holders) && [ -n "$holders" ]; do
        if [ "$waited_s" -eq 0 ]; then
            echo "install-deps: another apt or dpkg run holds the package locks:" \
                "$(ps -o pid=,args= -p "$holders" 2>/dev/null || echo "process $holders");" \
                "waiting for it to end, for up to $((lock_timeout_s / 60)) minutes"
        elif [ "$waited_s" -ge "$lock_timeout_s" ]; then
            echo "install-deps: the package locks are still held after $((lock_timeout_s / 60)) minutes;" \
                "run make again when that apt or dpkg run has ended" >&2
            exit 1
        fi
        sleep 2
        waited_s=$((waited_s + 2))
    done
}

# sudo resets the environment, so the variable is set by env on the far side of it.
apt_get() {
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout="$lock_timeout_s" "$@"
}

log=$(mktemp)
trap 'rm -f "$log"' EXIT

# apt says "Failed to fetch" or "Temporary failure resolving" and the like when a mirror is out of reach.
unreachable() {
    grep -qE 'Failed to fetch|Temporary failure resolving|Could not resolve|Could not connect|Unable to connect|Connection timed out|Certificate verification failed' "$log"
}
cannot_reach() {
    echo "install-deps: apt-get cannot reach the Debian archive (see above). Check the network" \
        "connection, a proxy (Acquire::http::Proxy in /etc/apt/apt.conf.d/) and the mirrors in" \
        "/etc/apt/sources.list and /etc/apt/sources.list.d/, then run make again." >&2
}

echo "install-deps: installing missing Debian packages: ${missing[*]}"
wait_for_locks
if ! apt_get update 2>&1 | tee "$log"; then
    unreachable && cannot_reach
    exit 1
fi
update_unreachable=false
unreachable && update_unreachable=true
wait_for_locks
if ! apt_get install -y "${missing[@]}" 2>&1 | tee "$log"; then
    if $update_unreachable || unreachable; then
        cannot_reach
    fi
    exit 1
fi
