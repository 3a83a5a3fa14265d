#!/bin/sh
# Run by ctest: the program file needs none of the window libraries (Qt Gui included), and
# its window part holds no object of the windowless core (a second copy of the core's
# globals -- unit registries, settings, caches -- would live beside the program's own).
# Inline and template code is weak and may be in both; every strong symbol of the core
# belongs to the program.
# The window part binds its own data when it is linked, all but the weak data its linker's
# dynamic list names: such data the program has too stays bound by name, to the program's copy.
# usage: window_module_check.sh <nm> <readelf> <program> <module> <dynamic list> <core archive>...
set -eu
nm="$1" readelf="$2" program="$3" module="$4" list="$5"
shift 5
needed=$("$readelf" -d "$program" | grep NEEDED || true)
for lib in libQt6Gui libQt6Widgets libQt6PrintSupport libQt6Network libQt6DBus libqt6keychain; do
  if echo "$needed" | grep -q "\[$lib\."; then
    echo "the program needs $lib: the window libraries belong to its window part"; exit 1
  fi
done
# the PDF library and what it brings along load with the PDF module, at the first PDF written
if "$readelf" -d "$module" | grep NEEDED | grep -q '\[libqpdf\.'; then
  echo "the window part needs libqpdf: it belongs to the PDF module"; exit 1
fi
# QtNetwork and what it brings along load with the network module, at the first network use
if "$readelf" -d "$module" | grep NEEDED | grep -q '\[libQt6Network\.'; then
  echo "the window part needs libQt6Network: it belongs to the network module"; exit 1
fi
strong() { awk 'NF == 3 && $2 ~ /^[TDBR]$/ { print $3 }' | sort -u; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$nm" -D --defined-only "$module" | strong >"$dir/module"
for archive in "$@"; do "$nm" --defined-only "$archive" 2>/dev/null; done | strong >"$dir/core"
if [ ! -s "$dir/module" ] || [ ! -s "$dir/core" ]; then
  echo "no symbols read from $module or the core archives"; exit 1
fi
comm -12 "$dir/module" "$dir/core" >"$dir/both"
if [ -s "$dir/both" ]; then
  echo "the window part defines symbols of the core:"; head -n 20 "$dir/both"; exit 1
fi
"$nm" -D --defined-only "$module" | awk 'NF == 3 && $2 == "V" { print $3 }' | sort -u >"$dir/weak"
"$nm" -D --defined-only "$program" | awk 'NF == 3 { print $3 }' | sort -u >"$dir/program"
sed -n 's/^ *"\(.*\)";$/\1/p' "$list" | sort -u >"$dir/listed"
comm -12 "$dir/weak" "$dir/program" | comm -23 - "$dir/listed" >"$dir/unlisted"
if [ ! -s "$dir/weak" ] || [ -s "$dir/unlisted" ]; then
  echo "the window part binds to itself weak data the program has too:"; head -n 20 "$dir/unlisted"; exit 1
fi
echo "window part: $(wc -l <"$dir/module") symbols, none of the core's $(wc -l <"$dir/core")," \
     "$(comm -12 "$dir/weak" "$dir/program" | wc -l) weak data shared with the program by name"
