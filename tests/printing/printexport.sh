#!/usr/bin/env bash
# printexport as a batch user meets it.
#   printexport.sh PRINTEXPORT pages SET: page selections that name no page of the document print
#     nothing (status 1, a Polish message, no job); a page of the document with a blank sheet
#     still prints.
#   printexport.sh PRINTEXPORT set SET: the whole set by default, a title in the PDF, --help
#     saying what each --what means, an output that names the files written and an error output
#     that holds errors only; the return first (the PDF, --what 0, --print) whatever its ID.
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

  "$tool" "$set" --print "$work/job.pdf" >"$work/stdout" 2>"$work/stderr" || fail "--print: status $?: $(cat "$work/stderr")"
  [ -s "$work/job.pdf" ] || fail "--print: no job"
  [ ! -s "$work/stderr" ] || fail "--print wrote to the error output: $(cat "$work/stderr")"
  [ "$(cat "$work/stdout")" = "$work/job.pdf" ] || fail "--print told more than the file written: $(cat "$work/stdout")"

  # The return comes first whatever its ID: here it sorts after those of its attachments.
  sed 's/JOINT-PIT37/ZEZNANIE/g' "$set" >"$work/renamed.txt"
  "$tool" "$work/renamed.txt" --pdf "$work/renamed.pdf" >/dev/null 2>&1 || fail "renamed: status $?"
  title=$(pdfinfo "$work/renamed.pdf" | sed -n 's/^Title: *//p')
  case "$title" in PIT-37*PIT/O*) ;; *) fail "renamed: the PDF's title is '$title', not the return first" ;; esac
  "$tool" "$work/renamed.txt" --pdf "$work/renamed-first.pdf" --what 0 >/dev/null 2>&1 || fail "renamed --what 0: status $?"
  pdftotext "$work/renamed-first.pdf" "$work/renamed-first.txt"
  ! grep -q 'PIT/O(18)' "$work/renamed-first.txt" || fail "renamed --what 0 exported the PIT/O"
  [ "$(pages "$work/renamed-first.pdf")" = "$first" ] || fail "renamed --what 0: not the return's $first pages"
  "$tool" "$work/renamed.txt" --print "$work/renamed-job.pdf" >/dev/null 2>&1 || fail "renamed --print: status $?"
  [ "$(pages "$work/renamed-job.pdf")" = "$(pages "$work/job.pdf")" ] || fail "renamed --print: not the return printed"
  echo "printexport: the set of $all pages by default, titled '$title'; --help and the error output as they should be"
  ;;
*) fail "mode $mode" ;;
esac
