#!/bin/bash
# SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
# SPDX-License-Identifier: MIT
# Checks the README's promise on a fresh Debian system: builds one of RELEASE with
# mmdebstrap from the host's Debian mirror, clones HEAD into it, runs `make run`
# (in a pseudo-terminal, 60 answers and Enter typed) and `make test` there as
# FRESH_USER: root (as in a container) or user, an ordinary user with sudo; either's
# home is private (0700). In no locale (none is set); prints each
# command's result and time, fails when they leave a service enabled or running that
# the system did not have, and removes the system. JOBS (all cores) goes on to make.
# Usage (as root): [FRESH_USER=root|user] scripts/test-fresh.sh RELEASE
set -euo pipefail

fresh_user=${FRESH_USER:-root}
case $fresh_user in
    root) fresh_home=/root ;;
    user) fresh_home=/home/user ;;
    *) echo "test-fresh: FRESH_USER is root or user, not $fresh_user" >&2; exit 2 ;;
esac
jobs=${JOBS:-$(nproc)}
project_dir=$fresh_home/tuperalomina

say() { echo "test-fresh: $*"; }

# The host's Debian mirrors as "URI SUITE" lines, from its apt sources in both formats.
apt_sources() {
    local dir=/etc/apt
    shopt -s nullglob
    local one_line=("$dir"/sources.list "$dir"/sources.list.d/*.list) deb822=("$dir"/sources.list.d/*.sources)
    shopt -u nullglob
    [ -e "${one_line[0]:-}" ] && awk '$1 == "deb" {
        i = 2
        if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
        print $i, $(i + 1)
    }' "${one_line[@]}"
    [ ${#deb822[@]} -gt 0 ] && awk '
        function flush(  n, m, i, j, u, s) {
            if (types ~ /(^| )deb( |$)/ && enabled != "no") {
                n = split(uris, u, " "); m = split(suites, s, " ")
                for (i = 1; i <= n; i++) for (j = 1; j <= m; j++) print u[i], s[j]
            }
            types = uris = suites = enabled = ""
        }
        FNR == 1 { flush() }
        /^[ \t]*#/ { next }
        /^[ \t]*$/ { flush(); next }
        {
            key = tolower($1); sub(/^[^:]*:[ \t]*/, "")
            if (key == "types:") types = $0
            else if (key == "uris:") uris = $0
            else if (key == "suites:") suites = $0
            else if (key == "enabled:") enabled = tolower($0)
        }
        END { flush() }' "${deb822[@]}"
    return 0
}

# The first URI that serves the host's own release SUITE (its codename plus a suffix).
host_mirror() {
    local codename suffix=$1
    # shellcheck source=/dev/null
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    apt_sources | awk -v suite="$codename$suffix" '$2 == suite { print $1; exit }'
}

# Mounts the kernel file systems a build and its tests need, inside this mount namespace.
mount_system() {
    local root=$1
    mount -t proc proc "$root/proc"
    mount -t sysfs -o ro sysfs "$root/sys"
    mount -t devpts -o newinstance,ptmxmode=0666,mode=0620,gid=5 devpts "$root/dev/pts"
    mount --bind "$root/dev/pts/ptmx" "$root/dev/ptmx"
    mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
    cp -L /etc/resolv.conf "$root/etc/resolv.conf"
}

# Runs a shell command as the fresh system's user, in its project folder, with a login's environment.
# The system becomes the root of a mount namespace of the command's own (pivot_root, not chroot):
# inside a chroot the kernel refuses new user namespaces, which the browsers' sandboxes need.
as_user() {
    # shellcheck disable=SC2016 # expanded by the inner shell
    unshare --mount --propagation private /bin/sh -euc '
        mount --rbind "$1" "$1"
        cd "$1"
        mkdir -p .host
        pivot_root . .host
        umount -l /.host
        rmdir /.host
        exec runuser -u "$2" -- env -i HOME="$6" USER="$2" LOGNAME="$2" SHELL=/bin/bash JOBS="$5" \
            TERM=xterm-256color PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games \
            bash -c "cd $3 && $4"' sh "$1" "$fresh_user" "$project_dir" "$2" "$jobs" "$fresh_home"
}

# The services the system starts at boot (systemd's services and sockets wanted by a
# target, SysV's start links), the daemons of the packages the tests install that
# run, and a policy-rc.d that install-deps.sh left, one per line.
services() {
    local root=$1
    [ ! -e "$root/usr/sbin/policy-rc.d" ] || echo "left: /usr/sbin/policy-rc.d"
    (cd "$root/etc" && find systemd/system/*.wants rc[2-5].d -mindepth 1 \( -name '*.service' -o -name '*.socket' -o -name 'S*' \) 2>/dev/null | sort) || true
    chroot "$root" pgrep -a -f '^(/usr/sbin/)?(nginx|avahi-daemon|exim4)\b' | sed 's/^[0-9]* /running: /' || true
}

# `make run` under script(1), as in a terminal: waits for the title, types 60 answers,
# waits for the credits, types Enter. Exits with make's status.
play_quiz() {
    local typescript keys pid status=0
    typescript=$(mktemp) keys=$(mktemp -u)
    mkfifo "$keys"
    script -q -e -f -c 'make run' "$typescript" <"$keys" >/dev/null &
    pid=$!
    exec 3>"$keys"
    # Keys typed after script has ended fail to write instead of ending this shell.
    trap '' PIPE
    # Waits up to $2 seconds for the text $1 in the typescript; fails when script ends without it.
    wait_for() {
        local seconds=$2
        until grep -aqF "$1" "$typescript"; do
            kill -0 "$pid" 2>/dev/null || { grep -aqF "$1" "$typescript"; return; }
            [ $((seconds--)) -gt 0 ] || return 1
            sleep 1
        done
    }
    # The first run builds and installs packages before the quiz starts; script writes
    # "Script done" when make has ended.
    local completed=false
    if wait_for 'TUPERALOMINA V1.0' 3600 && printf '1%.0s' {1..60} >&3 &&
        wait_for 'Made By: VARTEK & Pelmar' 60 && printf '\r' >&3 && wait_for 'Script done' 30; then
        completed=true
    else
        kill "$pid" 2>/dev/null || true
    fi
    wait "$pid" || status=$?
    if ! $completed; then
        echo "make run did not show the quiz's title, then its credits, then end, in time"
        [ "$status" -ne 0 ] || status=124
    fi
    exec 3>&-
    echo "--- the end of make run's terminal output:"
    tail -n 12 "$typescript" | sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' | tr -d '\r'
    rm -f "$typescript" "$keys"
    return "$status"
}

# In a mount and PID namespace of its own: builds the system, runs the commands in it.
in_namespace() {
    local release=$1 root=$2 repo=$3 commit=$4 archive security
    archive=$(host_mirror "")
    security=$(host_mirror -security)
    [ -n "$archive" ] || { say "no Debian mirror for this host's release in /etc/apt/sources*" >&2; return 1; }
    local sources=("deb $archive $release main" "deb $archive $release-updates main")
    [ -n "$security" ] && sources+=("deb $security $release-security main")

    # The host's extra certificate authorities, so that the system reaches what the host reaches.
    local hooks=()
    if compgen -G '/usr/local/share/ca-certificates/*.crt' >/dev/null; then
        # shellcheck disable=SC2016 # mmdebstrap gives its hooks the system's folder as $1.
        hooks=(--customize-hook='cp -r /usr/local/share/ca-certificates/. "$1/usr/local/share/ca-certificates/"'
            --customize-hook='chroot "$1" update-ca-certificates')
    fi
    local started=$SECONDS
    local build=(mmdebstrap --mode=root --include="ca-certificates,git,make,g++,cmake,sudo" "${hooks[@]}"
        "$release" "$root" "${sources[@]}")
    say "building a fresh $release: $(printf '%q ' "${build[@]}")"
    "${build[@]}"
    say "system built in $((SECONDS - started)) s"

    mount_system "$root"
    if [ "$fresh_user" != root ]; then
        chroot "$root" useradd --create-home --shell /bin/bash --groups sudo "$fresh_user"
        echo "$fresh_user ALL=(ALL) NOPASSWD: ALL" >"$root/etc/sudoers.d/$fresh_user"
    fi
    chmod 0700 "$root$fresh_home"
    git clone --quiet --no-checkout "$repo" "$root$project_dir"
    git -C "$root$project_dir" checkout --quiet --detach "$commit"
    chroot "$root" chown -R "$fresh_user:$fresh_user" "$project_dir"

    local results=() failed=0 command status services_before services_after
    services_before=$(services "$root")
    for command in 'make run' 'make test'; do
        say "running \`$command\` as $fresh_user in $project_dir on $release"
        started=$SECONDS status=0
        if [ "$command" = 'make run' ]; then
            as_user "$root" "$(declare -f play_quiz); play_quiz" </dev/null || status=$?
        else
            as_user "$root" "$command" </dev/null || status=$?
        fi
        results+=("$(printf '%-10s exit %3d  %4d s' "$command" "$status" $((SECONDS - started)))")
        [ "$status" -eq 0 ] || failed=1
    done
    services_after=$(services "$root")
    if [ "$services_after" = "$services_before" ]; then
        results+=("no service enabled at boot or left running that was not before")
    else
        local changed
        mapfile -t changed < <(diff <(echo "$services_before") <(echo "$services_after") | grep '^[<>]')
        results+=("services enabled or running after the commands that were not before:" "${changed[@]}")
        failed=1
    fi
    say "results on a fresh $release, commit $commit:"
    printf '  %s\n' "${results[@]}"
    return "$failed"
}

if [ "${1:-}" = --in-namespace ]; then
    shift
    in_namespace "$@"
    exit
fi

release=${1:?usage: test-fresh.sh RELEASE}
[ "$(id -u)" -eq 0 ] || { say "run it as root: it builds a system with mmdebstrap and enters it" >&2; exit 1; }
repo=$(git rev-parse --show-toplevel)
commit=$(git rev-parse HEAD)
[ -z "$(git status --porcelain)" ] || say "uncommitted changes are not tested: the system gets commit $commit"
workdir=$(mktemp -d "${TMPDIR:-/var/tmp}/test-fresh-$release.XXXXXX")
ns_pid=""

# The mount points at or under a folder, in this mount namespace.
mounted_in() {
    findmnt -rn -o TARGET | awk -v dir="$1" '$0 == dir || index($0, dir "/") == 1'
}

# Nothing is mounted in this namespace: the system's mounts live and die with the private
# one. Check anyway before deleting, and delete only within the folder's file system.
cleanup() {
    local status=$?
    trap - EXIT INT TERM
    # unshare ignores SIGINT and SIGTERM while it waits; killing it ends the namespace.
    if [ -n "$ns_pid" ] && kill -0 "$ns_pid" 2>/dev/null; then
        kill -KILL "$ns_pid" 2>/dev/null || true
        wait "$ns_pid" 2>/dev/null || true
    fi
    if [ -n "$(mounted_in "$workdir")" ]; then
        say "unmounting what is still mounted in $workdir"
        mounted_in "$workdir" | sort -r | xargs -r -n 1 umount -l || true
        if [ -n "$(mounted_in "$workdir")" ]; then
            say "not removing $workdir: still mounted" >&2
            exit 1
        fi
    fi
    say "removing the system in $workdir"
    rm -rf --one-file-system "$workdir"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# In the background, so that a signal to this script runs its trap at once; --kill-child
# ends the namespace's first process when unshare ends, and the kernel then all the others.
unshare --mount --propagation private --pid --fork --kill-child \
    "$0" --in-namespace "$release" "$workdir/root" "$repo" "$commit" &
ns_pid=$!
wait "$ns_pid"
