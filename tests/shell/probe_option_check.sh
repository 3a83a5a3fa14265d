#!/bin/sh
# Run by ctest under dbus-run-session. A program whose window part is built without the
# desktop walks' test probe (TAVO_TEST_PROBE off, as the shipped program is) ignores the
# probe's variable: the file at the path it names stays as it was, no socket opens there, and
# neither the program file nor its window part holds the probe. The test tree's program, built
# with the probe, replaces that file by its socket: the check sees a probe where there is one.
# usage: probe_option_check.sh <program built without the probe> <program built with it>
set -u
bare="$1" probed="$2"
. "$(dirname "$0")/program_session.sh"
pid=""
stop() { [ -n "$pid" ] && { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }; pid=""; }
trap 'stop; rm -rf "$dir"' EXIT

# PROGRAM runs with the probe's variable naming $dir/probe until it holds its bus name, which
# it takes after the probe would have started.
run() {
  TAVO_TEST_PROBE="$dir/probe" "$1" >"$dir/out.txt" 2>&1 &
  pid=$!
  wait_for_name "$pid" "$dir/out.txt"
}

printf 'dane użytkownika\n' >"$dir/probe"
run "$bare"
if [ -S "$dir/probe" ] || [ "$(cat "$dir/probe" 2>/dev/null)" != "dane użytkownika" ]; then
  echo "the program built without the probe touched $dir/probe"; exit 1
fi
stop
for file in "$bare" "$(dirname "$bare")/libtavo_windows.so"; do
  if grep -q -a TAVO_TEST_PROBE "$file"; then
    echo "$file holds the test probe"; exit 1
  fi
done
echo "built without the probe: the variable is ignored and no file holds the probe"

run "$probed"
if [ ! -S "$dir/probe" ]; then
  echo "the test tree's program opened no probe socket at $dir/probe"; cat "$dir/out.txt"; exit 1
fi
grep -q -a TAVO_TEST_PROBE "$(dirname "$probed")/libtavo_windows.so" || { echo "no probe found in the test tree's window part"; exit 1; }
echo "built with the probe: it listens"
