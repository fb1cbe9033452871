#!/bin/bash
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

# Another apt or dpkg run (unattended upgrades, another terminal) may hold apt's locks;
# apt waits for them this long, saying whom it waits for.
lock_timeout_s=900
frontend_lock=/var/lib/dpkg/lock-frontend

# The process holding dpkg's front-end lock, if any: apt takes it with fcntl, which /proc/locks lists.
lock_holder() {
    local inode
    inode=$(stat -c %i "$frontend_lock" 2>/dev/null) || return 0
    awk -v inode="$inode" '{ for (i = 1; i < NF; i++) if ($i ~ ":" inode "$") { print $(i - 1); exit } }' /proc/locks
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

holder=$(lock_holder)
if [ -n "$holder" ]; then
    echo "install-deps: another apt or dpkg run (process $holder, $(ps -o comm= -p "$holder" 2>/dev/null || echo gone)) holds" \
        "the package lock; waiting for it to end, for up to $((lock_timeout_s / 60)) minutes"
fi

echo "install-deps: installing missing Debian packages: ${missing[*]}"
if ! apt_get update 2>&1 | tee "$log"; then
    unreachable && cannot_reach
    exit 1
fi
update_unreachable=false
unreachable && update_unreachable=true
if ! apt_get install -y "${missing[@]}" 2>&1 | tee "$log"; then
    if $update_unreachable || unreachable; then
        cannot_reach
    fi
    exit 1
fi
