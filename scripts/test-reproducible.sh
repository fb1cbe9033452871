#!/bin/bash
# SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
# SPDX-License-Identifier: MIT
# Checks that the site, the Debian package and the Windows zip are reproducible:
# builds them with `make web deb windows` in two clean clones of HEAD, varying between
# the two what Debian's reprotest varies and this script can: the build path (name and
# depth), the time zone, the locale, HOME, the umask (022, 002), the host name (as
# root, in a UTS namespace of its own), the PATH, the number of jobs and address space
# randomisation; then the package alone in a third clone under umask 077, as another
# user (nobody, as root). Compares the two sites, the three packages and the two zips
# byte for byte. Not varied: the time (reprotest shifts the clock with faketime, which
# is not installed here; the builds' own clocks differ by minutes), the kernel's name,
# and the order in which folders list their files (reprotest's disorderfs, a FUSE
# file system, is another package).
set -euo pipefail

repo=$(git rev-parse --show-toplevel)
commit=$(git rev-parse HEAD)
workdir=$(mktemp -d "${TMPDIR:-/tmp}/test-reproducible.XXXXXX")
trap 'rm -rf "$workdir"' EXIT
preset_dir() { cmake -DPRESET="$1" -P "$repo/scripts/preset-dir.cmake"; }
site=$(preset_dir web)/site
package_dir=$(preset_dir package)
windows_dir=$(preset_dir windows)
jobs=${JOBS:-$(nproc)}
# npm's cache stays the one of whoever runs this, whatever HOME a build gets.
npm_cache=$(npm config get cache 2>/dev/null || echo "$HOME/.npm")

# Builds the make targets $2 (words) in a clone at $1, with the variations the further
# arguments give: umask=NNN, hostname=NAME, user=NAME (as root), aslr=off, VAR=VALUE,
# and -VAR to unset VAR.
build() {
    local clone=$1 targets mask=022 user="" unset=() set=() wrap=() setting
    read -ra targets <<<"$2"
    shift 2
    for setting in "$@"; do
        case $setting in
        umask=*) mask=${setting#umask=} ;;
        hostname=*)
            # shellcheck disable=SC2016 # expanded by the inner shell
            wrap+=(unshare --uts sh -c 'hostname "$1" && shift && exec "$@"' sh "${setting#hostname=}")
            ;;
        user=*)
            user=${setting#user=}
            wrap+=(setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups)
            ;;
        aslr=off) wrap+=(setarch "$(uname -m)" --addr-no-randomize) ;;
        -*) unset+=(-u "${setting#-}") ;;
        *) set+=("$setting") ;;
        esac
    done
    mkdir -p "$(dirname "$clone")"
    (umask "$mask" && git clone --quiet --no-checkout "$repo" "$clone" && git -C "$clone" checkout --quiet --detach "$commit")
    [ -z "$user" ] || chown -R "$user" "$clone"
    local said="$*"
    echo "test-reproducible: make ${targets[*]} in $clone, ${said//"$PATH"/\$PATH}"
    if ! (umask "$mask" && "${wrap[@]}" env "${unset[@]}" "${set[@]}" npm_config_cache="$npm_cache" \
        make -C "$clone" "${targets[@]}") >"$clone.log" 2>&1; then
        tail -n 30 "$clone.log"
        exit 1
    fi
}

# The host name and the user change only as root; the others can then enter the folder.
second_hostname="" third_user=""
if [ "$(id -u)" -eq 0 ]; then
    second_hostname=hostname=reproducible-second third_user=user=nobody
    chmod 755 "$workdir"
fi
build "$workdir/first" "web deb windows" umask=022 TZ=UTC -LANG -LC_ALL -LC_CTYPE -LANGUAGE \
    HOME="$workdir/home-first" JOBS="$jobs"
# shellcheck disable=SC2086 # an empty second_hostname is no argument
build "$workdir/second/a-longer-folder-name" "web deb windows" umask=002 $second_hostname aslr=off TZ=Pacific/Kiritimati \
    LC_ALL=C.UTF-8 LANGUAGE=fi HOME="$workdir/home-second" PATH="$PATH:$workdir/no-such-folder" \
    JOBS=$(((jobs + 1) / 2))
# shellcheck disable=SC2086 # an empty third_user is no argument
build "$workdir/third" deb umask=077 $third_user TZ=America/St_Johns HOME="$workdir/home-third" JOBS="$jobs"
second=$workdir/second/a-longer-folder-name
[ -n "$second_hostname" ] || echo "test-reproducible: not root, so neither the host name nor the user is varied"

failed=0
if diff -r "$workdir/first/$site" "$second/$site"; then
    echo "test-reproducible: the two sites are identical," \
        "$(find "$workdir/first/$site" -type f | wc -l) files, commit $commit"
else
    echo "test-reproducible: the two sites differ" >&2
    failed=1
fi
packages=("$workdir"/first/"$package_dir"/*.deb)
package=$(basename "${packages[0]}")
for other in "$second" "$workdir/third"; do
    if cmp "$workdir/first/$package_dir/$package" "$other/$package_dir/$package"; then
        echo "test-reproducible: the packages of $(basename "$workdir/first") and $other are identical," \
            "$package, $(sha256sum <"${packages[0]}" | cut -c1-16)..."
    else
        echo "test-reproducible: the packages $package of first and $other differ" >&2
        failed=1
    fi
done
zip=$(cd "$workdir/first" && echo "$windows_dir"/tuperalomina-*-windows-x86_64.zip)
if cmp "$workdir/first/$zip" "$second/$zip"; then
    echo "test-reproducible: the two Windows zips are identical, $zip"
else
    echo "test-reproducible: the two Windows zips differ" >&2
    failed=1
fi
exit "$failed"
