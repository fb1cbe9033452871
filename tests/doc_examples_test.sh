#!/bin/bash
# SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
# SPDX-License-Identifier: MIT
# The README's and the quiz's manual page's example of the quiz run as a script,
# taken from the documents as written and run with this build's quiz under both
# names they use: it answers the first four questions, shows the fifth, and ends
# at the end of its input with "^C" and 255, as both say.
# Usage: tests/doc_examples_test.sh SOURCE_DIR (BIN_DIR from the environment)
set -euo pipefail

source_dir=${1:?usage: doc_examples_test.sh SOURCE_DIR}
quiz=${BIN_DIR:-build/bin}/quiz
work=$(mktemp -d "${TMPDIR:-/tmp}/doc-examples.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/build-release/bin" "$work/path"
ln -s "$(realpath "$quiz")" "$work/build-release/bin/quiz"
ln -s "$(realpath "$quiz")" "$work/path/tuperalomina"

# The README's indented example lines that pipe into the quiz, and the man page's
# example blocks with roff's escapes for the quote and the backslash undone.
readme_examples=$(sed -n 's/^    \(printf .*| build-release\/bin\/quiz\)$/\1/p' "$source_dir/README.md")
page_examples=$(sed -n '/^\.EX$/,/^\.EE$/{/^\.E[XE]$/d;s/\\(aq/'"'"'/g;s/\\e/\\/g;p}' "$source_dir/docs/quiz.6")
failed=0
checked=0
while IFS= read -r example; do
    [ -n "$example" ] || continue
    checked=$((checked + 1))
    status=0
    output=$(cd "$work" && PATH="$work/path:$PATH" sh -c "$example" 2>&1) || status=$?
    verdicts=$(grep -c -e 'HEY YOUR RIGHT!' -e 'YOU SUCK!' <<<"$output" || true)
    last_question=$(grep -o '^Kysymys [0-9]*' <<<"$output" | tail -n 1)
    if [ "$status" -ne 255 ] || [ "$verdicts" -ne 4 ] || [ "$last_question" != "Kysymys 5" ] ||
        [ "$(tail -n 1 <<<"$output")" != "^C" ]; then
        echo "doc-examples: \`$example\`: exit $status, $verdicts answers judged, last shown $last_question," \
            "last line '$(tail -n 1 <<<"$output")'; the documents say 4 answers, Kysymys 5, ^C and 255" >&2
        failed=1
    else
        echo "doc-examples: \`$example\`: 4 answers judged, Kysymys 5 shown, ^C, exit 255"
    fi
done <<<"$readme_examples"$'\n'"$page_examples"
[ "$checked" -eq 2 ] || { echo "doc-examples: found $checked examples, not the README's and the page's" >&2; failed=1; }
exit "$failed"
