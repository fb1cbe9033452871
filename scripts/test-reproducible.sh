#!/bin/bash
# SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
# SPDX-License-Identifier: MIT
# Checks that the site, the Debian package and the Windows zip are reproducible:
# builds them with `make web deb windows` in two clean clones of HEAD, in folders of
# different names, one after the other and in different time zones, and compares
# the two build-web/site/ folders, the two packages and the two zips byte for byte.
set -euo pipefail

repo=$(git rev-parse --show-toplevel)
commit=$(git rev-parse HEAD)
workdir=$(mktemp -d "${TMPDIR:-/tmp}/test-reproducible.XXXXXX")
trap 'rm -rf "$workdir"' EXIT
preset_dir() { cmake -DPRESET="$1" -P "$repo/scripts/preset-dir.cmake"; }
site=$(preset_dir web)/site
package_dir=$(preset_dir package)
windows_dir=$(preset_dir windows)

for build in first:UTC second-clone:Pacific/Kiritimati; do
    clone=$workdir/${build%%:*}
    git clone --quiet --no-checkout "$repo" "$clone"
    git -C "$clone" checkout --quiet --detach "$commit"
    echo "test-reproducible: make web deb windows in $clone, TZ=${build#*:}"
    if ! TZ=${build#*:} make -C "$clone" web deb windows >"$clone.log" 2>&1; then
        tail -n 30 "$clone.log"
        exit 1
    fi
done

failed=0
if diff -r "$workdir/first/$site" "$workdir/second-clone/$site"; then
    echo "test-reproducible: the two sites are identical," \
        "$(find "$workdir/first/$site" -type f | wc -l) files, commit $commit"
else
    echo "test-reproducible: the two sites differ" >&2
    failed=1
fi
packages=("$workdir"/first/"$package_dir"/*.deb)
package=$(basename "${packages[0]}")
if cmp "$workdir/first/$package_dir/$package" "$workdir/second-clone/$package_dir/$package"; then
    echo "test-reproducible: the two packages are identical, $package, $(sha256sum <"${packages[0]}" | cut -c1-16)..."
else
    echo "test-reproducible: the two packages $package differ" >&2
    failed=1
fi
zip=$(cd "$workdir/first" && echo "$windows_dir"/tuperalomina-*-windows-x86_64.zip)
if cmp "$workdir/first/$zip" "$workdir/second-clone/$zip"; then
    echo "test-reproducible: the two Windows zips are identical, $zip"
else
    echo "test-reproducible: the two Windows zips differ" >&2
    failed=1
fi
exit "$failed"
