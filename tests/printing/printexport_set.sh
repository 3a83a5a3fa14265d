#!/usr/bin/env bash
# printexport as a batch user meets it: the whole set by default, a title in the PDF, --help
# saying what each --what means, and an error output that holds errors only.
# Usage: printexport_set.sh PRINTEXPORT SET
set -uo pipefail
tool=$1 set=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work" TMPDIR="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
fail() { echo "FAIL: $*" >&2; exit 1; }
pages() { pdfinfo "$1" | awk '/^Pages:/ {print $2}'; }

"$tool" --help >"$work/help" 2>&1 || fail "--help: status $?"
tr -s ' \n' ' ' <"$work/help" | grep -q '2 wszystkie dokumenty zestawu (domyślnie)' || fail "--help does not say what --what 2 means: $(cat "$work/help")"

"$tool" "$set" --pdf "$work/all.pdf" >/dev/null 2>"$work/stderr" || fail "--pdf: status $?: $(cat "$work/stderr")"
[ ! -s "$work/stderr" ] || fail "--pdf wrote to the error output: $(cat "$work/stderr")"
"$tool" "$set" --pdf "$work/first.pdf" --what 0 >/dev/null 2>&1 || fail "--what 0: status $?"
all=$(pages "$work/all.pdf") first=$(pages "$work/first.pdf")
[ "$all" -gt "$first" ] || fail "the default PDF has $all pages, the first document alone $first: not the whole set"
pdftotext "$work/all.pdf" "$work/all.txt" && grep -q 'PIT/O(18)' "$work/all.txt" || fail "the default PDF has no PIT/O"
title=$(pdfinfo "$work/all.pdf" | sed -n 's/^Title: *//p')
case "$title" in *PIT-37*PIT/O*) ;; *) fail "the PDF's title is '$title'" ;; esac

"$tool" "$set" --print "$work/job.pdf" >/dev/null 2>"$work/stderr" || fail "--print: status $?: $(cat "$work/stderr")"
[ -s "$work/job.pdf" ] || fail "--print: no job"
[ ! -s "$work/stderr" ] || fail "--print wrote to the error output: $(cat "$work/stderr")"
echo "printexport: the set of $all pages by default, titled '$title'; --help and the error output as they should be"
