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
# What a module beside the window part brings along loads with that module, at its first use:
# the PDF library with the PDF module (the first PDF written), QtNetwork with the network module
# (the first network use), Qt's print support with the print module (the first printer wanted).
apart() {
  if "$readelf" -d "$module" | grep NEEDED | grep -q "\[$1\."; then
    echo "the window part needs $1: it belongs to the $2 module"; exit 1
  fi
}
apart libqpdf PDF
apart libQt6Network network
apart libQt6PrintSupport print
# The window part reaches the print classes only through the print module: a call of theirs left
# in it would link (a module may leave names for the program to bind) and fail at the first print.
printing=$("$nm" -D --undefined-only "$module" | grep -E 'QPrint|QAbstractPrintDialog|QPageSetupDialog' || true)
if [ -n "$printing" ]; then
  echo "the window part calls Qt's print support itself (its calls belong to the print module):"
  echo "$printing" | head -n 20; exit 1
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
