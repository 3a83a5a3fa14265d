#!/usr/bin/env bash
# printexport as a batch user meets it.
#   printexport.sh PRINTEXPORT pages SET: page selections that name no page of the document print
#     nothing (status 1, a Polish message, no job); a page of the document with a blank sheet
#     still prints.
#   printexport.sh PRINTEXPORT set SET: the whole set by default, a title in the PDF, --help
#     saying what each --what means, and an error output that holds errors only.
set -uo pipefail
tool=$1 mode=$2 set=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work" TMPDIR="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
fail() { echo "FAIL: $*" >&2; exit 1; }
pages() { pdfinfo "$1" | awk '/^Pages:/ {print $2}'; }

case $mode in
pages)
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
  ;;
set)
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
  ;;
*) fail "mode $mode" ;;
esac
