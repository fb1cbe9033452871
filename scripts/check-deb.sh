#!/bin/bash
# SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
# SPDX-License-Identifier: MIT
# Checks what lintian does not in a built package, unpacked: every link it
# installs resolves inside it (`man sweep1`), and each menu entry opens a
# program of the package in a terminal.
# Usage: scripts/check-deb.sh PACKAGE.deb
set -euo pipefail

package=${1:?usage: check-deb.sh PACKAGE.deb}
root=$(mktemp -d "${TMPDIR:-/tmp}/check-deb.XXXXXX")
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$package" "$root"
failed=0
fail() {
    echo "check-deb: $(basename "$package"): $*" >&2
    failed=1
}

while IFS= read -r -d '' link; do
    target=$(readlink "$link")
    case $target in
        /*) resolved=$root$target ;;
        *) resolved=$(dirname "$link")/$target ;;
    esac
    [ -e "$resolved" ] || fail "${link#"$root"} links to $target, which the package does not install"
done < <(find "$root" -type l -print0)

# The value of KEY in a desktop entry's [Desktop Entry] group.
entry_value() {
    awk -v key="$2" '/^\[/ { group = $0 } group == "[Desktop Entry]" && index($0, key "=") == 1 {
        print substr($0, length(key) + 2); exit }' "$1"
}

entries=("$root"/usr/share/applications/*.desktop)
[ -e "${entries[0]}" ] || fail "installs no menu entry"
for entry in "${entries[@]}"; do
    [ -e "$entry" ] || continue
    name=${entry#"$root"}
    [ "$(entry_value "$entry" Terminal)" = true ] || fail "$name: Terminal is not true; the quiz needs a terminal"
    program=$(entry_value "$entry" Exec)
    program=${program%% *}
    if [ -z "$program" ] || [ ! -f "$root/usr/games/$program" ] || [ ! -x "$root/usr/games/$program" ]; then
        fail "$name: Exec names '$program', which is not a program in /usr/games"
    fi
    icon=$(entry_value "$entry" Icon)
    compgen -G "$root/usr/share/icons/hicolor/*/apps/$icon.*" >/dev/null ||
        fail "$name: Icon names '$icon', which the package installs in no size; the menu shows none"
    [[ ";$(entry_value "$entry" Categories)" == *";Game;"* ]] || fail "$name: not in the menu's games (Categories)"
    # The quiz is in Finnish: a Finnish desktop describes it and finds it by Finnish words.
    for key in GenericName Comment Keywords; do
        [ -n "$(entry_value "$entry" "${key}[fi]")" ] || fail "$name: no ${key}[fi]; a Finnish desktop shows the English one"
    done
done

[ "$failed" -eq 0 ] && echo "check-deb: $(basename "$package"): every link resolves, the menu entry opens a terminal among the games, with its icon, in Finnish too"
exit "$failed"
