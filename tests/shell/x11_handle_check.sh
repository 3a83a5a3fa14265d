#!/bin/sh
# Run by ctest under dbus-run-session: the built program on the X11 platform (a private Xvfb
# started here and ended by its pid) gets NewWindow calls whose parent handle names no
# window; it opens them standalone, stays up and answers the next call. A handle of a live
# window, one of the program's own or of another program's (a second instance), owns the new
# window; asked to embed the window there (AsChildwindow), the program refuses with its reason.
set -u
program="$1"
. "$(dirname "$0")/program_session.sh"
# the X keyboard library hands strndup a string that ends at its buffer's end, which the
# sanitizer's strndup reads one byte past
export ASAN_OPTIONS="$ASAN_OPTIONS:intercept_strndup=0"

xpid="" pid="" other=""
cleanup() {
  [ -n "$other" ] && kill "$other" 2>/dev/null && wait "$other" 2>/dev/null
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
# expect_window REPLY WHAT: the reply names a new window, else the run fails
expect_window() {
  case "$(printf '%s\n' "$1" | window_path)" in
    /pl/qeltv/Tavo2012NG/window/*) ;;
    *) echo "$2 opened no window: $1"; exit 1 ;;
  esac
}

for handle in 1 74565 4611686018427387904; do
  for child in true false; do
    reply=$(new_window "$handle" "$child" "$set_text" 2>&1)
    alive "NewWindow($handle, $child)"
    expect_window "$reply" "NewWindow($handle, $child)"
  done
  echo "handle $handle: the window opened standalone"
done

# the next call is answered
reply=$(new_window 0 false "") || { echo "NewWindow(0) failed: $reply"; exit 1; }
printf '%s\n' "$reply" | window_path | grep -q '^/pl/qeltv/Tavo2012NG/window/' || { echo "no window: $reply"; exit 1; }
alive "the calls"
echo "the program answers after every handle"

# live windows: the program's own (its windows' handles are their X ids; each dbus-send is
# another peer, which may not read them) and a second instance's (it finds the bus name taken
# and runs without the bus)
handle=$(timeout 60 xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -n1)
[ -n "$handle" ] || { echo "no window of the program's own"; exit 1; }
"$program" >"$dir/other.txt" 2>&1 &
other=$!
foreign=$(timeout 60 xdotool search --sync --onlyvisible --pid "$other" 2>/dev/null | head -n1)
[ -n "$foreign" ] || { echo "the second instance showed no window"; cat "$dir/other.txt"; exit 1; }
for live in "$handle" "$foreign"; do
  reply=$(new_window "$live" true "$set_text" 2>&1)
  alive "NewWindow($live, true)"
  printf '%s\n' "$reply" | grep -q 'org.freedesktop.DBus.Error.NotSupported' \
    || { echo "NewWindow($live, true) was not refused: $reply"; exit 1; }
  printf '%s\n' "$reply" | grep -q 'Okna programu nie można osadzić w innym oknie' \
    || { echo "no reason in: $reply"; exit 1; }
  reply=$(new_window "$live" false "$set_text" 2>&1)
  alive "NewWindow($live, false)"
  expect_window "$reply" "NewWindow($live, false)"
  # the window manager learns the owner from the new window's WM_TRANSIENT_FOR
  owned=$(for w in $(xdotool search --onlyvisible --pid "$pid"); do xprop -id "$w" WM_TRANSIENT_FOR; done \
          | grep -c "window id # $(printf '0x%x' "$live")\$")
  [ "$owned" -ge 1 ] || { echo "no window of the program is owned by $live"; exit 1; }
done
reply=$(new_window 0 false "") || { echo "NewWindow(0) failed at the end: $reply"; exit 1; }
kill -0 "$other" 2>/dev/null || { echo "the second instance ended"; cat "$dir/other.txt"; exit 1; }
echo "a live window owns the new window; embedding in it is refused"
