#!/bin/sh
# Run by ctest under dbus-run-session: the built program takes its bus name, NewWindow sent by
# dbus-send returns a window path, and another peer (each dbus-send is one) is refused it.
set -u
program="$1"
dir=$(mktemp -d)
export HOME="$dir" XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" XDG_CACHE_HOME="$dir/cache"
export XDG_RUNTIME_DIR="$dir/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# a user who turned the automatic update check off: no question comes up over the new window
mkdir -p "$XDG_CONFIG_HOME/QELTV"
printf '%s\r\n' '[HKEY_CURRENT_USER\Software\QELTV\TAVO2012NG\Params]' 'AutoUpdate=1' \
  >"$XDG_CONFIG_HOME/QELTV/HKEY_CURRENT_USER.ini"
# the program ends when its session does; leaks of a killed run are no finding
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
"$program" >"$dir/out.txt" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$dir"' EXIT

send() { timeout 20 dbus-send --session --print-reply "$@"; }
tries=0
until send --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner \
        string:pl.qeltv.Tavo2012NG 2>/dev/null | grep -q 'boolean true'; do
  tries=$((tries + 1))
  if [ "$tries" -gt 200 ] || ! kill -0 "$pid" 2>/dev/null; then
    echo "the program did not take the name pl.qeltv.Tavo2012NG"; cat "$dir/out.txt"; exit 1
  fi
  sleep 0.2
done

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
