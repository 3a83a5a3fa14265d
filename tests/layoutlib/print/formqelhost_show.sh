#!/usr/bin/env bash
# The library's print window through formqelhost, as a host opens it: a picture of the window
# (and one of the documents editor), "Twórz PDF" answered with a file name, "Wyślij PDF"
# handing a PDF to the mail program (a stub xdg-email first on PATH records its arguments).
# Usage: formqelhost_show.sh FORMQELHOST LIBRARY VALUES
set -euo pipefail
host=$1 lib=$2 values=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen HOME="$work" TMPDIR="$work" XDG_RUNTIME_DIR="$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

grep -q 'otwiera na ekranie' <<<"$("$host" --help)" || fail "--help does not say where the windows open"

"$host" --lib "$lib" --values "$values" --show 0 --shot "$work/print.png" >/dev/null
[ -s "$work/print.png" ] || fail "no picture of the window"

"$host" --lib "$lib" --values "$values" --viewer 2 --shot "$work/viewer.png" >/dev/null
[ -s "$work/viewer.png" ] || fail "no picture of the documents editor"

"$host" --lib "$lib" --values "$values" --show 0 --action 1 --click b_Print --pdf-name "$work/out.pdf" >/dev/null
pages=$(pdfinfo "$work/out.pdf" | awk '/^Pages:/ {print $2}')
[ "$pages" = 8 ] || fail "out.pdf has $pages pages, not 8"
text=$(pdftotext "$work/out.pdf" -)
grep -q KOWALSKI <<<"$text" || fail "no KOWALSKI in out.pdf"
grep -q KOWALSKA <<<"$text" || fail "no KOWALSKA in out.pdf"

mkdir "$work/bin"
cat >"$work/bin/xdg-email" <<STUB
#!/usr/bin/env bash
printf '%s\n' "\$@" >"$work/mail-args"
for a in "\$@"; do case \$a in *.pdf|*.PDF) cp "\$a" "$work/mailed.pdf";; esac; done
STUB
chmod +x "$work/bin/xdg-email"
PATH="$work/bin:$PATH" "$host" --lib "$lib" --values "$values" --show 0 --action 2 --click b_Print >/dev/null
grep -qx -- --attach "$work/mail-args" || fail "xdg-email got no --attach"
pages=$(pdfinfo "$work/mailed.pdf" | awk '/^Pages:/ {print $2}')
[ "$pages" = 8 ] || fail "the mailed PDF has $pages pages, not 8"

# a layout beside the host whose pages draw more than a page may (figures that draw the next
# one twice, 22 deep): the PDF is written at once, each page holding the reason in its place
printf '[T]\n' >"$work/doubling.values"
"$host" --lib "$lib" --layouts "$(dirname "$values")/doubling" --values "$work/doubling.values" \
  --pdf "$work/doubling.pdf" >/dev/null || fail "the doubling layout gave no PDF"
refused=$(pdftotext "$work/doubling.pdf" - | tr '\n' ' ' | grep -o 'Strona układu rysuje więcej niż [0-9]* elementów' | wc -l)
[ "$refused" = 2 ] || fail "doubling.pdf names the limit on $refused pages, not 2"

# a pipe or a device given for the values, or lying among the layouts, is refused at once with
# its reason, never waited on (the bound only keeps a host that waits from holding the test)
mkfifo "$work/values.fifo"
mkdir "$work/layouts" && mkfifo "$work/layouts/T.KVD2"
for args in "--values $work/values.fifo" "--values /dev/zero" "--layouts $work/layouts --values $work/doubling.values --pdf $work/fifo.pdf" \
  "--store $work/values.fifo --values $values --show 0" "--store /dev/zero --values $values --show 0"; do
  rc=0
  # shellcheck disable=SC2086
  timeout 60 "$host" --lib "$lib" $args >/dev/null 2>"$work/err" || rc=$?
  [ "$rc" != 124 ] || fail "formqelhost $args waits"
  [ "$rc" = 2 ] || fail "formqelhost $args ends with status $rc, not 2"
  grep -q 'to nie jest zwykły plik, lecz urządzenie, potok lub gniazdo' "$work/err" || fail "formqelhost $args: $(cat "$work/err")"
done

# a store of any size is not read whole (a sparse file of 4 GB): refused at once, with its reason
truncate -s 4G "$work/huge.ini"
rc=0
timeout 60 "$host" --lib "$lib" --store "$work/huge.ini" --values "$values" --show 0 >/dev/null 2>"$work/err" || rc=$?
[ "$rc" = 2 ] || fail "formqelhost --store huge.ini ends with status $rc, not 2"
grep -q 'Plik jest większy niż' "$work/err" || fail "formqelhost --store huge.ini: $(cat "$work/err")"

echo "formqelhost print window: picture, PDF of $pages pages, mail with --attach; pages past the drawing budget say so; pipes, devices and a huge store refused"
