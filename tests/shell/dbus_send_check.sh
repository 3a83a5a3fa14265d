#!/bin/sh
# Run by ctest under dbus-run-session: the built program takes its bus name, NewWindow sent by
# dbus-send returns a window path, and another peer (each dbus-send is one) is refused it.
set -u
program="$1"
. "$(dirname "$0")/program_session.sh"
"$program" >"$dir/out.txt" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$dir"' EXIT

wait_for_name "$pid" "$dir/out.txt"

reply=$(send --dest=pl.qeltv.Tavo2012NG /pl/qeltv/Tavo2012NG pl.qeltv.Tavo2012NG.ITAVO2012QEL.NewWindow \
        int64:0 boolean:false string:"") || { echo "NewWindow failed"; exit 1; }
path=$(printf '%s\n' "$reply" | sed -n 's/.*object path "\(.*\)".*/\1/p')
case "$path" in
  /pl/qeltv/Tavo2012NG/window/*) echo "window: $path" ;;
  *) echo "no window path in: $reply"; exit 1 ;;
esac

if answer=$(send --dest=pl.qeltv.Tavo2012NG "$path" org.freedesktop.DBus.Properties.Get \
            string:pl.qeltv.Tavo2012NG.ITavoWindow string:Handle 2>&1); then
  echo "another peer read the window: $answer"; exit 1
fi
printf '%s\n' "$answer" | grep -q 'org.freedesktop.DBus.Error.AccessDenied' || { echo "unexpected: $answer"; exit 1; }
echo "another peer: AccessDenied"

# A data text cut inside its block, or with an amount read only up to its comma, opens no
# window: the call fails with the reason, in the words the batch road uses.
cut=$(printf '[BEGINDATA]\r\n[Files]\r\nProjectSymbol=PIT37_18\r\n[FormulData]\r\n1=1234563218\r\n37=60000')
comma=$(printf '[BEGINDATA]\r\n[Files]\r\nProjectSymbol=PIT37_18\r\n[FormulData]\r\n1=1234563218\r\n37=96000,50\r\n[ENDDATA]')
for pair in "cut|nie kończy się wierszem" "comma|37=\"96000,50\""; do
  name=${pair%%|*} expected=${pair#*|}
  eval "text=\$$name"
  if answer=$(send --dest=pl.qeltv.Tavo2012NG /pl/qeltv/Tavo2012NG pl.qeltv.Tavo2012NG.ITAVO2012QEL.NewWindow \
              int64:0 boolean:false string:"$text" 2>&1); then
    echo "NewWindow took the $name text: $answer"; exit 1
  fi
  printf '%s\n' "$answer" | grep -q 'pl.qeltv.Tavo2012NG.Error.OpenFailed' || { echo "$name: unexpected: $answer"; exit 1; }
  printf '%s\n' "$answer" | grep -qF "$expected" || { echo "$name: the reason is not told: $answer"; exit 1; }
  echo "NewWindow refuses the $name text"
done
