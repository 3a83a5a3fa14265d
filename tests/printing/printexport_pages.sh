#!/usr/bin/env bash
# printexport --print with page selections that name no page of the document: status 1, a
# Polish message and no job; a page of the document with a blank sheet still prints.
# Usage: printexport_pages.sh PRINTEXPORT SET
set -uo pipefail
tool=$1 set=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work" TMPDIR="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
fail() { echo "FAIL: $*" >&2; exit 1; }

for pages in '-' 'a-b' 'S' '12345678901234567890' '0' '99'; do
  rm -f "$work/out.pdf"
  "$tool" "$set" --print "$work/out.pdf" "--pages=$pages" >"$work/stdout" 2>"$work/stderr"
  rc=$?
  [ "$rc" = 1 ] || fail "pages '$pages': status $rc, not 1"
  grep -q 'Wybór stron do wydruku nie wskazuje żadnej strony dokumentu' "$work/stderr" || fail "pages '$pages': no message: $(cat "$work/stderr")"
  [ ! -e "$work/out.pdf" ] || fail "pages '$pages': a job was printed"
done

rm -f "$work/out.pdf"
"$tool" "$set" --print "$work/out.pdf" --pages=1,0 >"$work/stdout" 2>"$work/stderr" || fail "pages '1,0': status $?: $(cat "$work/stderr")"
[ -s "$work/out.pdf" ] || fail "pages '1,0': no job"
echo "printexport: selections of no page of the document print nothing; a page with a blank one prints"
