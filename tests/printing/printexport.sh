#!/usr/bin/env bash
# printexport as a batch user meets it.
#   printexport.sh PRINTEXPORT pages SET: page selections that name no page of the document print
#     nothing (status 1, a Polish message, no job); a page of the document with a blank sheet
#     still prints; "1..3" and "2-4" print their ranges, a range too long or a character outside
#     the text is refused in Polish.
#   printexport.sh PRINTEXPORT set SET: the whole set by default, a title in the PDF, --help
#     saying what each --what means, a profile stored by --profile applying to no later print, a name
#     taken refused with nothing printed, an output that names the files written and an error output
#     that holds errors only; the return first (the PDF, --what 0, --print) whatever its ID.
#   printexport.sh PRINTEXPORT failures SET: a print to a file cut by the file size limit or a
#     full disk (as root), a print and metafiles made with a full temporary folder, a profile whose settings store cannot be written and a PDF refused at
#     another user's link (as root) end with status 1 and a Polish reason, the previous file as
#     it was; a settings store kept as read is named for what it holds.
set -uo pipefail
tool=$1 mode=$2 set=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work" TMPDIR="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$work/run"
fail() { echo "FAIL: $*" >&2; exit 1; }
pages() { pdfinfo "$1" | awk '/^Pages:/ {print $2}'; }

case $mode in
pages)
  for pages in 'S' '12345678901234567890' '0' '99'; do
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
  # a range reads as the layout library's print window reads it: "1..3" is pages 1, 2 and 3
  "$tool" "$set" --print "$work/range.pdf" --pages 1..3 >"$work/stdout" 2>"$work/stderr" || fail "pages '1..3': status $?: $(cat "$work/stderr")"
  [ "$(pages "$work/range.pdf")" = 3 ] || fail "pages '1..3' printed $(pages "$work/range.pdf") pages, not 3"
  "$tool" "$set" --print "$work/range.pdf" "--pages=[3 .. 1]" >/dev/null 2>&1 || fail "pages '[3 .. 1]': status $?"
  [ "$(pages "$work/range.pdf")" = 1 ] || fail "pages '[3 .. 1]' printed $(pages "$work/range.pdf") sheets, not one"
  # ... and "2-4", as people write a range, pages 2 to 4
  "$tool" "$set" --print "$work/range.pdf" --pages 2-4 >"$work/stdout" 2>"$work/stderr" || fail "pages '2-4': status $?: $(cat "$work/stderr")"
  [ "$(pages "$work/range.pdf")" = 3 ] || fail "pages '2-4' printed $(pages "$work/range.pdf") pages, not 3"
  # a text that does not read is refused in Polish, naming it, before anything is printed
  for bad in "1..20000|'20000' nie jest poprawną liczbą całkowitą" "-|znak '-' nie należy do spisu stron" \
             "a-b|znak 'a' nie należy do spisu stron" "2;4|znak ';' nie należy do spisu stron"; do
    pages=${bad%%|*} why=${bad#*|}
    rm -f "$work/out.pdf"
    "$tool" "$set" --print "$work/out.pdf" "--pages=$pages" >"$work/stdout" 2>"$work/stderr"
    rc=$?
    [ "$rc" = 1 ] || fail "pages '$pages': status $rc, not 1"
    grep -qF "Nie można odczytać wyboru stron \"$pages\": $why." "$work/stderr" ||
      fail "pages '$pages': no message: $(cat "$work/stderr")"
    [ ! -e "$work/out.pdf" ] || fail "pages '$pages': a job was printed"
  done
  echo "printexport: selections of no page of the document print nothing; a page with a blank one prints; ranges read; texts that do not read refused"
  ;;
set)
  "$tool" --help >"$work/help" 2>&1 || fail "--help: status $?"
  tr -s ' \n' ' ' <"$work/help" | grep -q '2 wszystkie dokumenty zestawu (domyślnie)' || fail "--help does not say what --what 2 means: $(cat "$work/help")"

  "$tool" "$set" --pdf "$work/all.pdf" >/dev/null 2>"$work/stderr" || fail "--pdf: status $?: $(cat "$work/stderr")"
  # nothing but the warnings of the set's check (its PIT/O ticks months before a child's birth)
  ! grep -v -e '^Ostrzeżenia po obliczeniu danych z pliku ' -e '^ostrzeżenie - ' "$work/stderr" \
    || fail "--pdf wrote to the error output: $(cat "$work/stderr")"
  "$tool" "$set" --pdf "$work/first.pdf" --what 0 >/dev/null 2>&1 || fail "--what 0: status $?"
  all=$(pages "$work/all.pdf") first=$(pages "$work/first.pdf")
  [ "$all" -gt "$first" ] || fail "the default PDF has $all pages, the first document alone $first: not the whole set"
  pdftotext "$work/all.pdf" "$work/all.txt" && grep -q 'PIT/O(18)' "$work/all.txt" || fail "the default PDF has no PIT/O"
  title=$(pdfinfo "$work/all.pdf" | sed -n 's/^Title: *//p')
  case "$title" in *PIT-37*PIT/O*) ;; *) fail "the PDF's title is '$title'" ;; esac

  "$tool" "$set" --print "$work/job.pdf" >"$work/stdout" 2>"$work/stderr" || fail "--print: status $?: $(cat "$work/stderr")"
  [ -s "$work/job.pdf" ] || fail "--print: no job"
  ! grep -v -e '^Ostrzeżenia po obliczeniu danych z pliku ' -e '^ostrzeżenie - ' "$work/stderr" \
    || fail "--print wrote to the error output: $(cat "$work/stderr")"
  [ "$(cat "$work/stdout")" = "$work/job.pdf" ] || fail "--print told more than the file written: $(cat "$work/stdout")"

  # a profile stored from the command line applies only where it is chosen: not to the next
  # print, nor as the print window's choice
  export XDG_CONFIG_DIRS="$work/etc-xdg"
  "$tool" "$set" --print "$work/one.pdf" --pages 1 --profile Jedna >/dev/null 2>"$work/stderr" ||
    fail "--profile: status $?: $(cat "$work/stderr")"
  [ "$(pages "$work/one.pdf")" = 1 ] || fail "--pages 1 --profile printed $(pages "$work/one.pdf") pages"
  grep -q '=Jedna' "$work/etc-xdg/QELTV/HKEY_LOCAL_MACHINE.ini" || fail "the profile was not stored"
  ! grep -q '^Select=' "$work/etc-xdg/QELTV/HKEY_LOCAL_MACHINE.ini" || fail "the stored profile became the window's choice"
  # a name taken is refused before anything is printed, and the profile of that name stays as it was
  cp "$work/etc-xdg/QELTV/HKEY_LOCAL_MACHINE.ini" "$work/store-before"
  "$tool" "$set" --print "$work/again.pdf" --pages 2 --profile Jedna >"$work/stdout" 2>"$work/stderr"
  rc=$?
  [ "$rc" = 1 ] || fail "--profile over a name taken: status $rc, not 1"
  grep -qF 'Profil ustawień wydruku "Jedna" już istnieje. Podaj inną nazwę albo usuń ten profil w oknie wydruku. Nic nie wydrukowano.' \
    "$work/stderr" || fail "--profile over a name taken: not said: $(cat "$work/stderr")"
  [ ! -e "$work/again.pdf" ] || fail "--profile over a name taken printed"
  cmp -s "$work/store-before" "$work/etc-xdg/QELTV/HKEY_LOCAL_MACHINE.ini" ||
    fail "--profile over a name taken changed the store: $(diff "$work/store-before" "$work/etc-xdg/QELTV/HKEY_LOCAL_MACHINE.ini")"
  "$tool" "$set" --print "$work/after.pdf" >/dev/null 2>&1 || fail "--print after a stored profile: status $?"
  [ "$(pages "$work/after.pdf")" = "$(pages "$work/job.pdf")" ] ||
    fail "after a stored profile --print printed $(pages "$work/after.pdf") pages, not $(pages "$work/job.pdf")"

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
failures)
  export XDG_CONFIG_DIRS="$work/etc-xdg"
  old='the previous print'
  # runs the tool; the status must be 1 and the error output hold the text
  fails_with() {
    local text=$1; shift
    "$@" >"$work/stdout" 2>"$work/stderr"
    local rc=$?
    [ "$rc" = 1 ] || fail "$*: status $rc, not 1: $(cat "$work/stderr")"
    grep -qF -- "$text" "$work/stderr" || fail "$*: not said: '$text': $(cat "$work/stderr")"
  }

  echo "$old" >"$work/job.pdf"
  fails_with "Nie można zapisać pliku \"$work/job.pdf\": plik jest za duży dla tego dysku. Poprzedni plik pozostał bez zmian." \
    bash -c 'trap "" XFSZ; ulimit -f 20; exec "$@"' - "$tool" "$set" --print "$work/job.pdf"
  [ "$(cat "$work/job.pdf")" = "$old" ] || fail "a cut print replaced the previous file"
  [ -z "$(find "$work" -maxdepth 1 -name '*.pdf*' ! -name job.pdf)" ] || fail "a cut print left files: $(ls -a "$work")"

  mkdir "$work/full"
  if mount -t tmpfs -o size=64k tmpfs "$work/full" 2>/dev/null; then
    trap 'umount "$work/full"; rm -rf "$work"' EXIT
    echo "$old" >"$work/full/job.pdf"
    dd if=/dev/zero of="$work/full/filler" bs=4k 2>/dev/null
    fails_with "Nie można zapisać pliku \"$work/full/job.pdf\": na dysku brak miejsca. Poprzedni plik pozostał bez zmian." \
      "$tool" "$set" --print "$work/full/job.pdf"
    [ "$(cat "$work/full/job.pdf")" = "$old" ] || fail "a print to a full disk replaced the previous file"
    fails_with "Nie można zapisać pliku \"$work/full/out_s001.emf\": na dysku brak miejsca." "$tool" "$set" --emf "$work/full/out.emf"
    # a full temporary folder: the print and the metafiles go where they were sent, with room, and
    # the program lives (the metafile library ended it, the print was said as the target's full disk)
    TMPDIR="$work/full" "$tool" "$set" --print "$work/tmp-full.pdf" >"$work/stdout" 2>"$work/stderr" ||
      fail "--print with a full temporary folder: status $?: $(cat "$work/stderr")"
    [ "$(pages "$work/tmp-full.pdf")" -ge 1 ] || fail "--print with a full temporary folder: no whole job"
    mkdir "$work/emf"
    TMPDIR="$work/full" "$tool" "$set" --emf "$work/emf/out.emf" --target A >"$work/stdout" 2>"$work/stderr" ||
      fail "--emf with a full temporary folder: status $?: $(cat "$work/stderr")"
    [ -n "$(find "$work/emf" -name 'out_s*.emf' -size +0)" ] || fail "--emf with a full temporary folder wrote nothing: $(ls "$work/emf")"
    [ -z "$(find "$work/full" -mindepth 1 ! -name filler ! -name job.pdf)" ] || fail "left in the temporary folder: $(ls -a "$work/full")"
    umount "$work/full"
    trap 'rm -rf "$work"' EXIT
  else
    echo "printexport: no full disk: this user mounts no file system"
  fi

  # the printed return is never in the temporary folder, where a job killed would leave it
  mkdir "$work/watched"
  TMPDIR="$work/watched" "$tool" "$set" --print "$work/watched.pdf" >/dev/null 2>&1 &
  job=$!
  seen=
  while kill -0 "$job" 2>/dev/null; do
    seen=$seen$(find "$work/watched" -name 'tavo-print-*')
  done
  wait "$job" || fail "a watched print: status $?"
  [ -z "$seen" ] || fail "the printed return lay in the temporary folder: $seen"

  # the machine store and its copy in the user's folder are folders, not files
  rm -rf "$work/etc-xdg" "$work/config"
  mkdir -p "$work/etc-xdg/QELTV/HKEY_LOCAL_MACHINE.ini" "$work/config/QELTV/HKEY_LOCAL_MACHINE.ini"
  fails_with "Program nie może zapisać pliku: $work/config/QELTV/HKEY_LOCAL_MACHINE.ini ! (nie udało się go odczytać: to jest folder, a nie plik)" \
    "$tool" "$set" --print "$work/profile.pdf" --profile Nowy
  rm -rf "$work/etc-xdg" "$work/config/QELTV/HKEY_LOCAL_MACHINE.ini"

  # a machine store in UTF-8 with one stray byte is kept, and the notice names it
  mkdir -p "$work/etc-xdg/QELTV"
  printf '[HKEY_LOCAL_MACHINE\\Software\\QELTV\\TAVO2012NG\\Params]\nMiasto=Łódź\nKawa=Caf\351\n' \
    >"$work/etc-xdg/QELTV/HKEY_LOCAL_MACHINE.ini"
  "$tool" "$set" --print "$work/kept.pdf" >/dev/null 2>"$work/stderr" || fail "a kept store: status $?: $(cat "$work/stderr")"
  grep -qF "bo jest zapisany w kodowaniu UTF-8, ale zawiera bajty, które nie są znakami UTF-8 (pierwszy w wierszu 3)" "$work/stderr" ||
    fail "the kept store is not named for what it holds: $(cat "$work/stderr")"

  # a link of another user in a shared folder: refused, and no previous file of the user's spoken of
  mkdir -m 1777 "$work/shared"
  echo notes >"$work/notes.txt"
  ln -s "$work/notes.txt" "$work/shared/a.pdf"
  if chown -h 4242:4242 "$work/shared/a.pdf" 2>/dev/null; then
    fails_with "które mogło zostać podstawione." "$tool" "$set" --pdf "$work/shared/a.pdf"
    ! grep -q 'Poprzedni plik' "$work/stderr" || fail "a refused link is called the previous file: $(cat "$work/stderr")"
    [ "$(cat "$work/notes.txt")" = notes ] || fail "written through another user's link"
  else
    echo "printexport: no foreign link: this user gives no file to another"
  fi
  echo "printexport: failed prints, profiles and refused links end with status 1 and say why; a kept store is named"
  ;;
*) fail "mode $mode" ;;
esac
