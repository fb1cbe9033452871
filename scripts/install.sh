#!/bin/bash
# SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
# SPDX-License-Identifier: MIT
# Installs the release build of RELEASE_DIR under PREFIX (and DESTDIR, from the
# environment), or removes what that install installed: the files CMake lists in
# RELEASE_DIR/install_manifest.txt, then the folders the install made, which it
# lists beside them in install_folders.txt (deepest first). Builds nothing.
# Usage: scripts/install.sh install|uninstall RELEASE_DIR PREFIX
set -euo pipefail
action=${1:?usage: install.sh install|uninstall RELEASE_DIR PREFIX}
release_dir=${2:?usage: install.sh install|uninstall RELEASE_DIR PREFIX}
prefix=${3:?usage: install.sh install|uninstall RELEASE_DIR PREFIX}
destdir=${DESTDIR:-}
manifest=$release_dir/install_manifest.txt
folders=$release_dir/install_folders.txt

case $action in
install)
    [ -f "$release_dir/cmake_install.cmake" ] || { echo "install: no release build in $release_dir: make build-release" >&2; exit 1; }
    # The folders the install will make: those of a trial install into an empty folder
    # that are not there yet.
    stage=$(mktemp -d)
    trap 'rm -rf "$stage"' EXIT
    DESTDIR=$stage/root cmake --install "$release_dir" --prefix "$prefix" >/dev/null
    new_folders=$(cd "$stage/root" && find . -mindepth 1 -type d | sed 's|^\.||' | sort -r |
        while read -r folder; do [ -d "$destdir$folder" ] || echo "$folder"; done)
    DESTDIR=$destdir cmake --install "$release_dir" --prefix "$prefix"
    echo "$new_folders" | sed '/^$/d' >"$folders"
    # Run as root in someone's build, the lists stay theirs, as the build is.
    [ "$(id -u)" -ne 0 ] || chown --reference="$release_dir" "$manifest" "$folders"
    ;;
uninstall)
    [ -f "$manifest" ] || {
        echo "uninstall: no $manifest, which make install writes: nothing was installed from this build" >&2
        exit 1
    }
    files=0 removed_folders=0
    while read -r file || [ -n "$file" ]; do
        if [ -e "$destdir$file" ] || [ -L "$destdir$file" ]; then
            rm -f -- "$destdir$file"
            files=$((files + 1))
        fi
    done <"$manifest"
    if [ -f "$folders" ]; then
        while read -r folder; do
            if [ -d "$destdir$folder" ] && rmdir -- "$destdir$folder" 2>/dev/null; then
                removed_folders=$((removed_folders + 1))
            fi
        done <"$folders"
    fi
    rm -f "$manifest" "$folders"
    echo "uninstall: removed $files files and the $removed_folders folders the install made, under $destdir$prefix"
    ;;
*)
    echo "usage: install.sh install|uninstall RELEASE_DIR PREFIX" >&2
    exit 2
    ;;
esac
