#!/usr/bin/env bash
# Every road that reads a set's data text a user wrote checks it alike:
#   batch_roads.sh PROGRAM PRINTEXPORT PAGESHOT EDEKXML
# a set cut inside its block is refused by each (status 1; edekxml 2, an unreadable set) and
# nothing is written; an amount read only up to its comma is told on each with the form that
# reads whole, and is no success (status 2 on DTX=, else 1). printexport and pageshot answer
# an option they do not know in Polish with status 2.
set -uo pipefail
program=$1 printexport=$2 pageshot=$3 edekxml=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work" TMPDIR="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
unset DISPLAY WAYLAND_DISPLAY
fail() { echo "FAIL: $*" >&2; exit 1; }

whole=$'[BEGINDATA]\r\n[Files]\r\nProjectSymbol=PIT37_18\r\n[FormulData]\r\n1=1234563218\r\n6=01\r\n37=60000\r\n[ENDDATA]\r\n'
printf '%s' "${whole%%37=*}" >"$work/cut.txt"
printf '%s' "${whole/37=60000/37=96000,50}" >"$work/comma.txt"

# road name, expected status for the cut set, for the comma set, and the command (SET stands for the file)
roads=(
  "DTX=|1|2|$program DTX=SET CALC=1 DTXOUT=$work/out.txt HIDE=1"
  "printexport|1|1|$printexport SET --pdf $work/out.pdf"
  "pageshot|1|1|$pageshot --def PIT37_18 --data SET --out $work/shots"
  "edekxml|2|1|$edekxml SET"
)
for road in "${roads[@]}"; do
  IFS='|' read -r name cutStatus commaStatus command <<<"$road"
  for kind in cut comma; do
    rm -rf "$work/out.txt" "$work/out.pdf" "$work/shots"
    ${command//SET/$work/$kind.txt} >"$work/stdout" 2>"$work/stderr"
    status=$?
    if [ "$kind" = cut ]; then
      [ "$status" = "$cutStatus" ] || fail "$name, cut set: status $status, not $cutStatus: $(cat "$work/stderr")"
      grep -q 'nie kończy się wierszem "\[ENDDATA\]"' "$work/stderr" || fail "$name, cut set: not told: $(cat "$work/stderr")"
      [ ! -e "$work/out.txt" ] && [ ! -e "$work/out.pdf" ] && [ -z "$(ls -A "$work/shots" 2>/dev/null)" ] \
        || fail "$name, cut set: something was written"
      [ ! -s "$work/stdout" ] || fail "$name, cut set: output written: $(head -c 200 "$work/stdout")"
    else
      [ "$status" = "$commaStatus" ] || fail "$name, comma: status $status, not $commaStatus: $(cat "$work/stderr")"
      grep -qF 'PIT37_18 poz. 37: "96000,50" - wczytano tylko "96000"' "$work/stderr" \
        && grep -qF '(37="96000,50")' "$work/stderr" || fail "$name, comma: not told: $(cat "$work/stderr")"
    fi
  done
  echo "$name: the cut set refused, the comma told"
done

for tool in "$printexport $work/comma.txt --pdf $work/out.pdf" "$pageshot --def PIT37_18 --out $work/shots"; do
  $tool --nieznana >"$work/stdout" 2>"$work/stderr"
  status=$?
  [ "$status" = 2 ] || fail "${tool%% *} --nieznana: status $status"
  grep -q 'Nieznana opcja: --nieznana.' "$work/stderr" && grep -q 'Użycie:' "$work/stderr" \
    || fail "${tool%% *} --nieznana: $(cat "$work/stderr")"
done
echo "printexport and pageshot: an unknown option is told in Polish, status 2"
