#!/bin/sh
# Run by ctest under dbus-run-session: the built program on the X11 platform (a private Xvfb
# started here and ended by its pid) gets NewWindow calls whose parent handle names no
# window; it opens them standalone, stays up and answers the next call.
set -u
program="$1"
. "$(dirname "$0")/program_session.sh"
# the X keyboard library hands strndup a string that ends at its buffer's end, which the
# sanitizer's strndup reads one byte past
export ASAN_OPTIONS="$ASAN_OPTIONS:intercept_strndup=0"

xpid="" pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null && wait "$xpid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT

# the X server picks a free display and writes its number to descriptor 3
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$dir/display" 2>"$dir/xvfb.txt" &
xpid=$!
tries=0
until [ -s "$dir/display" ]; do
  tries=$((tries + 1))
  if [ "$tries" -gt 100 ] || ! kill -0 "$xpid" 2>/dev/null; then
    echo "Xvfb did not start"; cat "$dir/xvfb.txt"; exit 1
  fi
  sleep 0.1
done
export DISPLAY=":$(head -n1 "$dir/display")" QT_QPA_PLATFORM=xcb

"$program" >"$dir/out.txt" 2>&1 &
pid=$!

alive() {
  kill -0 "$pid" 2>/dev/null || { echo "the program ended after $1"; cat "$dir/out.txt"; exit 1; }
}
wait_for_name "$pid" "$dir/out.txt"

set_text=$(printf '[BEGINDATA]\r\n[Files]\r\nProjectSymbol=PIT37_18\r\n[FormulData]\r\n11=KOWALSKI\r\n12=JAN\r\n[ENDDATA]')
new_window() {
  send --dest=pl.qeltv.Tavo2012NG /pl/qeltv/Tavo2012NG pl.qeltv.Tavo2012NG.ITAVO2012QEL.NewWindow \
    "int64:$1" "boolean:$2" "string:$3"
}
window_path() { sed -n 's/.*object path "\(.*\)".*/\1/p'; }

for handle in 1 74565 4611686018427387904; do
  for child in true false; do
    reply=$(new_window "$handle" "$child" "$set_text" 2>&1)
    alive "NewWindow($handle, $child)"
    path=$(printf '%s\n' "$reply" | window_path)
    case "$path" in
      /pl/qeltv/Tavo2012NG/window/*) ;;
      *) echo "NewWindow($handle, $child) opened no window: $reply"; exit 1 ;;
    esac
  done
  echo "handle $handle: the window opened standalone"
done

# the next call is answered
reply=$(new_window 0 false "") || { echo "NewWindow(0) failed: $reply"; exit 1; }
printf '%s\n' "$reply" | window_path | grep -q '^/pl/qeltv/Tavo2012NG/window/' || { echo "no window: $reply"; exit 1; }
alive "the calls"
echo "the program answers after every handle"
