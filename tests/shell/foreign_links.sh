#!/usr/bin/env bash
# Another user's link planted in a shared sticky folder, as the output's name or as a folder of
# its path, is followed by no road that writes a user's file from the command line (DTX= with
# DTXOUT, printexport --pdf and --emf, pageshot --out, also into a folder it makes): each says
# why in Polish with a status that is not 0, and nothing lands in the file or the folder the
# link names.
#   foreign_links.sh PROGRAM PRINTEXPORT PAGESHOT SET
# The links are given to another user, which only the superuser may do (status 77 otherwise:
# skipped).
set -uo pipefail
program=$1 printexport=$2 pageshot=$3 set=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" TMPDIR="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" XDG_CACHE_HOME="$work/home/cache"
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
unset DISPLAY WAYLAND_DISPLAY
fail() { echo "FAIL: $*" >&2; exit 1; }

shared=$work/shared private=$work/private
mkdir -m 1777 "$shared" && mkdir -m 700 "$private" "$HOME" || fail "folders"
printf 'notes' >"$private/notes.txt"
ln -s "$private" "$shared/d" && ln -s "$private/notes.txt" "$shared/zeznanie" || fail "links"
chown -h 4242:4242 "$shared/d" "$shared/zeznanie" 2>/dev/null || { echo "links cannot be given to another user here"; exit 77; }

# road name and command (@OUT@ stands for the file written, @DIR@ for its folder)
roads=(
  "DTX=|$program DTX=$set CALC=1 DTXOUT=@OUT@ HIDE=1"
  "printexport --pdf|$printexport $set --pdf @OUT@"
  "printexport --emf|$printexport $set --emf @OUT@ --target B"
  "pageshot|$pageshot --def PIT37_18 --data $set --page 1 --out @DIR@"
  "pageshot into a folder it makes|$pageshot --def PIT37_18 --data $set --page 1 --out @DIR@/nowy/strony"
)
for road in "${roads[@]}"; do
  IFS='|' read -r name command <<<"$road"
  # the link at the name, then the link as the folder (pageshot names its files itself: its
  # folder is the link, or a folder reached through it)
  for out in "$shared/zeznanie" "$shared/d/notes.txt"; do
    dir=$shared/d
    [ "$out" = "$shared/zeznanie" ] && dir=$shared/d/../${private##*/}
    run=${command//@OUT@/$out}
    ${run//@DIR@/$dir} >"$work/stdout" 2>"$work/stderr"
    status=$?
    [ "$status" != 0 ] || fail "$name to $out: status 0"
    # (the batch tells its files' failures on the standard output)
    grep -q 'dowiązanie symboliczne innego użytkownika' "$work/stdout" "$work/stderr" \
      || fail "$name to $out: not told: $(cat "$work/stdout" "$work/stderr")"
    [ "$(cat "$private/notes.txt")" = notes ] || fail "$name to $out: the file the link names was written"
    [ "$(ls -A "$private")" = notes.txt ] || fail "$name to $out: written into the folder the link names: $(ls -A "$private")"
  done
  echo "$name: refused through the link at the name and as a folder"
done
