#!/bin/bash
# SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
# SPDX-License-Identifier: MIT
# Every command and path that README.md and docs/*.md name, checked against this
# tree and this build, so that a stale one fails: the `code` spans and the
# indented command lines; and the paths the manual pages set in bold or italics. A make target must be one that `make help` lists (and
# `make help` must list every target of the Makefile); a preset, one of
# CMakePresets.json; a ctest -R pattern or a --gtest_filter, one that selects a
# test of this build; a path of the tree, a file or folder of it; a build
# folder, one a preset or the Makefile makes, with its bin/ programs built here;
# an installed file or program (games/..., share/..., /usr/local/..., man 6 NAME),
# one that installing this build puts there. Paths on the user's own system
# (/etc/..., ~/...) and placeholders in capitals are not checked.
# Usage: tests/doc_names_test.sh SOURCE_DIR (BUILD_DIR and BIN_DIR from the environment)
set -euo pipefail

source_dir=$(realpath "${1:?usage: doc_names_test.sh SOURCE_DIR}")
build_dir=$(realpath "${BUILD_DIR:-build}")
bin_dir=$(realpath "${BIN_DIR:-$build_dir/bin}")
work=$(mktemp -d "${TMPDIR:-/tmp}/doc-names.XXXXXX")
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8

# What the documents are checked against: this build installed, make's and CMake's names.
stage=$work/stage
DESTDIR=$stage cmake --install "$build_dir" --prefix /usr/local >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; echo "doc-names: installing the build failed" >&2; exit 1; }
installed=$stage/usr/local
plain_make() { env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -s -C "$source_dir" "$@"; }
help_targets=$(plain_make help | awk '{ print $2 }')
presets=$(cd "$source_dir" && cmake --list-presets all | sed -n 's/^  "\([^"]*\)".*/\1/p' | sort -u)
# shellcheck disable=SC2016 # ${sourceDir} is CMake's, in the file
build_folders=$(sed -n 's/.*"binaryDir": "${sourceDir}\/\([^"]*\)".*/\1/p' "$source_dir/CMakePresets.json"
    sed -n 's/^[A-Z_]*_DIR ?\{0,1\}= \(build[^ ]*\)$/\1/p' "$source_dir/Makefile"
    # and the folders of tools that make clean removes by name (build-mutate/, ...)
    sed -n '/^clean:/,/^$/p' "$source_dir/Makefile" | grep -o '\bbuild-[a-z-]*' || true)

failed=0
checked=0
fail() {
    echo "doc-names: $1: \`$2\`: $3" >&2
    failed=1
}

# Every target of the Makefile's .PHONY has its line in `make help`, and each Debian package
# that its recipes and its prerequisites' install (as `make -n -B` shows them) is among
# those that `make print-packages` lists for it.
# shellcheck disable=SC2013 # the line's words are the targets
for target in $(sed -n 's/^\.PHONY: //p' "$source_dir/Makefile"); do
    grep -qx -- "$target" <<<"$help_targets" || fail Makefile "$target" "is a target that make help does not list"
    listed=" $(plain_make print-packages | sed -n "s/^$target: //p") "
    for package in $(plain_make -n -B "$target" | sed -n 's/.*install-deps\.sh //p'); do
        [[ $listed == *" $package "* ]] || fail Makefile "$target" "installs $package, which make print-packages does not list for it"
    done
done

# A path as the documents write it, relative to the tree unless it names a build folder
# or an installed place; gives nothing when it is not a path to check.
check_path() {
    local where=$1 path=$2 folder rest bare
    # A place in a file, `file.cpp:98`, names the file.
    [[ $path =~ ^(.+):[0-9]+$ ]] && path=${BASH_REMATCH[1]}
    # Placeholders are written in capitals (VERSION, FILE), and variables and addresses are no paths.
    bare=${path//CMakeLists/}
    bare=${bare//CMakePresets/}
    [[ $bare =~ [A-Z]{2,}|[{\$=]|:// ]] && return 0
    [[ $path == *'*'* && $path != share/* ]] && return 0
    case $path in
        ~* | /etc/* | /dev/* | /var/* | /tmp/* | /usr/share/* | /usr/local/share/ca-certificates*) return 0 ;;
        /usr/local/* | /usr/games/* | /usr/games) path=${path#/usr/local/}; path=${path#/usr/}; check_installed "$where" "$path" ;;
        /usr/local | /usr) ;;
        # Another place of the system, such as /usr/sbin/policy-rc.d, is the system's own.
        /*) return 0 ;;
        games/* | share/*) check_installed "$where" "$path" ;;
        build*/*)
            folder=${path%%/*}
            rest=${path#"$folder"}
            rest=${rest#/}
            checked=$((checked + 1))
            grep -qx -- "$folder" <<<"$build_folders" || { fail "$where" "$path" "is in no build folder a preset or the Makefile makes"; return; }
            if [[ $rest == bin/?* ]]; then
                [ -e "$bin_dir/${rest#bin/}" ] || fail "$where" "$path" "names a program this build does not make"
            fi
            ;;
        */*)
            # A path of the tree is one whose first folder is the tree's.
            [ -e "$source_dir/${path%%/*}" ] || return 0
            checked=$((checked + 1))
            [ -e "$source_dir/$path" ] || fail "$where" "$path" "is no file or folder of the tree"
            ;;
    esac
    return 0
}

check_installed() {
    local where=$1 path=$2
    checked=$((checked + 1))
    compgen -G "$installed/$path" >/dev/null || fail "$where" "$path" "is not installed by make install"
}

# A command line: make targets, presets, ctest patterns, gtest filters, man pages, the
# installed programs and the paths among its words. `eval set --` splits it as the shell would.
check_command() {
    local where=$1 line=$2 word
    line=${line%%  #*}
    line=${line%% # *}
    line=${line%% && *}
    line=${line%% | *}
    set -f
    # A line that the shell cannot split is no command (a table of figures, a drawing).
    eval "set -- $line" 2>/dev/null || { set +f; return 0; }
    set +f
    [ "${1:-}" = sudo ] && shift
    while [[ ${1:-} == [A-Z_]*=* ]]; do
        shift
    done
    [ $# -gt 0 ] || return 0
    local command=$1
    shift
    case $command in
        make)
            for word in "$@"; do
                [[ $word == -* || $word == *=* || $word =~ ^[A-Z_]+$ ]] && continue
                checked=$((checked + 1))
                grep -qx -- "$word" <<<"$help_targets" || fail "$where" "make $word" "is no target of make help"
            done
            ;;
        cmake | ctest)
            local previous=
            for word in "$@"; do
                [[ $word =~ ^[A-Z_]+$ ]] && continue  # a placeholder
                case $previous in
                    --preset)
                        checked=$((checked + 1))
                        grep -qx -- "$word" <<<"$presets" || fail "$where" "$command --preset $word" "is no preset"
                        ;;
                    -R)
                        checked=$((checked + 1))
                        ctest --test-dir "$build_dir" -N -R "$word" | grep -q '^Total Tests: [1-9]' ||
                            fail "$where" "ctest -R $word" "selects no test of this build"
                        ;;
                    --test-dir | -B | -S | --build | --install | -P) check_path "$where" "$word" ;;
                esac
                previous=$word
            done
            ;;
        man)
            checked=$((checked + 1))
            compgen -G "$installed/share/man/man${1:-}/${2:-}.${1:-}*" >/dev/null ||
                fail "$where" "man $*" "is no manual page that make install installs"
            ;;
        node | cd | dpkg | python3)
            for word in "$@"; do
                [[ $word == -* ]] || check_path "$where" "$word"
            done
            ;;
        */*)
            # A folder, or a list of them, is a drawing of the layout, not a command.
            [[ $command == */ || $command == *, ]] && return 0
            check_path "$where" "$command"
            for word in "$@"; do
                if [[ $word == --gtest_filter=* ]]; then
                    checked=$((checked + 1))
                    "$bin_dir/${command##*/}" --gtest_list_tests "$word" | grep -q '^  ' ||
                        fail "$where" "$command $word" "selects no test"
                fi
            done
            ;;
        *)
            # A program's name alone: an installed one.
            if [ -e "$bin_dir/$command" ] || [ -e "$installed/games/$command" ]; then
                checked=$((checked + 1))
                [ -e "$installed/games/$command" ] || fail "$where" "$command" "is not a program that make install installs"
            fi
            ;;
    esac
}

for document in "$source_dir/README.md" "$source_dir"/docs/*.md; do
    where=${document#"$source_dir/"}
    # The code spans, one a line; a span that starts with a command is a command.
    while IFS= read -r span; do
        case $span in
            make | make\ * | cmake\ * | ctest\ * | node\ * | man\ * | */*\ *) check_command "$where" "$span" ;;
            *\ *) ;;
            *) check_path "$where" "$span" ;;
        esac
    done < <(grep -o "\`[^\`]*\`" "$document" | tr -d "\`")
    # The indented lines, outside the tables' rows: those that start with a command.
    while IFS= read -r line; do
        check_command "$where" "$line"
    done < <(sed -n 's/^    \([^ |].*\)$/\1/p' "$document")
done

# The manual pages' paths, set in bold or italics, with roff's hyphen escapes undone.
for page in "$source_dir"/docs/*.6; do
    while IFS= read -r path; do
        check_path "${page#"$source_dir/"}" "$path"
    done < <(sed -n 's/^\.[BI]R\{0,1\} \([^ ]*\/[^ ]*\).*/\1/p' "$page" | sed 's/\\-/-/g; s/[.,;]$//')
done

[ "$checked" -gt 100 ] || { echo "doc-names: only $checked names checked: the documents were not read" >&2; failed=1; }
[ "$failed" -eq 0 ] && echo "doc-names: $checked commands and paths of README.md and docs/*.md checked"
exit "$failed"
