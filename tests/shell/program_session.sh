# Sourced by the scripts that run the built program on a private session bus: a private home
# with the automatic update check off (no question comes up over a new window), send() for
# dbus-send with a time limit, and wait_for_name PID OUTPUT, which waits until the program
# holds its bus name (exit 1 with the program's output when it does not come).
dir=$(mktemp -d)
export HOME="$dir" XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" XDG_CACHE_HOME="$dir/cache"
export XDG_RUNTIME_DIR="$dir/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
mkdir -p "$XDG_CONFIG_HOME/QELTV"
printf '%s\r\n' '[HKEY_CURRENT_USER\Software\QELTV\TAVO2012NG\Params]' 'AutoUpdate=1' \
  >"$XDG_CONFIG_HOME/QELTV/HKEY_CURRENT_USER.ini"
# the program ends when its session does; leaks of a killed run are no finding
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"

send() { timeout 20 dbus-send --session --print-reply "$@"; }

wait_for_name() {
  tries=0
  until send --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner \
          string:pl.qeltv.Tavo2012NG 2>/dev/null | grep -q 'boolean true'; do
    tries=$((tries + 1))
    if [ "$tries" -gt 200 ] || ! kill -0 "$1" 2>/dev/null; then
      echo "the program did not take the name pl.qeltv.Tavo2012NG"; cat "$2"; exit 1
    fi
    sleep 0.2
  done
}
