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

# The services the system starts at boot, by name: systemd's units wanted by a target, and SysV's start links.
enabled_services() {
    shopt -s nullglob
    local links=(/etc/systemd/system/*.wants/*.service /etc/rc[2-5].d/S*)
    shopt -u nullglob
    local link
    for link in "${links[@]}"; do
        link=${link##*/}
        link=${link%.service}
        echo "${link#S[0-9][0-9]}"
    done | sort -u
}

# A package that brings a service (nginx's web server on port 80) must not start it: while
# apt runs, a policy-rc.d (Debian's switch for invoke-rc.d and deb-systemd-invoke) refuses
# every start, unless the system has a policy of its own; what the packages enable is
# disabled after, and said.
policy=/usr/sbin/policy-rc.d
services_before=$(enabled_services)
if [ ! -e "$policy" ]; then
    "${sudo[@]}" sh -c "printf '#!/bin/sh\n# Written by install-deps.sh while it installs.\nexit 101\n' >$policy && chmod 755 $policy"
    trap 'rm -f "$log"; "${sudo[@]}" rm -f "$policy"' EXIT
fi
disable_new_services() {
    local service new
    new=$(comm -13 <(echo "$services_before") <(enabled_services))
    [ -n "$new" ] || return 0
    for service in $new; do
        if command -v systemctl >/dev/null; then
            "${sudo[@]}" systemctl disable --quiet "$service" 2>/dev/null || "${sudo[@]}" update-rc.d "$service" disable
        else
            "${sudo[@]}" update-rc.d "$service" disable
        fi
    done
    echo "install-deps: not started, and disabled at boot, the services these packages enabled: ${new//$'\n'/ }" \
        "(systemctl enable --now NAME starts one and keeps it on)"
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
status=0
apt_get install -y "${missing[@]}" 2>&1 | tee "$log" || status=$?
disable_new_services
if [ "$status" -ne 0 ]; then
    if $update_unreachable || unreachable; then
        cannot_reach
    fi
    exit 1
fi
