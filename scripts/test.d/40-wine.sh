# packages: build unit wine
# The Windows DLL: build MOLVA32.DLL and its tests with mingw-w64, run them
# under Wine (objdump check of the exports, the platform tests, loading by
# ordinal and name), then run the table of calls through libmolva.so and
# through MOLVA32.DLL and compare the transcripts and the files they leave,
# and check what the Windows build installs.
set -euo pipefail
source "$(dirname "$0")/common.sh"
windows="$MOLVA_BUILD_ROOT/mingw"

# Wine runs in a fresh prefix in a private temporary folder, removed at the
# end (wineserver is stopped first so that nothing holds it open).
work=$(mktemp -d)
export MOLVA_WINE_PREFIX="$work/wine/prefix"
cleanup() {
  WINEPREFIX="$MOLVA_WINE_PREFIX" wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

molva_configure "$windows" RelWithDebInfo -DCMAKE_TOOLCHAIN_FILE="$MOLVA_SRC/cmake/mingw-i686.cmake"
molva_build "$windows"
# The first test to start Wine creates its prefix (a few seconds, once).
molva_ctest "$windows"

# The Linux side: the tree of 10-unit.sh, configured the same way (only
# what the comparison needs is built when that step did not run).
molva_configure_unit
molva_build "$MOLVA_UNIT_TREE" molva molva_calls molva_call_fixtures
MOLVA_WINDOWS_BUILD_DIR="$windows" molva_ctest "$MOLVA_UNIT_TREE" -R '^calls_'

# The Windows install: the stripped DLL with its debug information beside
# it, its import library, the header and the documents, flat in one folder.
cmake --install "$windows" --prefix "$work/install" >/dev/null
cat >"$work/expected" <<LIST
MOLVA32.DLL
MOLVA32.DLL.debug
README-WINDOWS.md
README.md
libMOLVA32.dll.a
molva.h
usage.md
LIST
(cd "$work/install" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort) >"$work/actual"
if ! diff -u "$work/expected" "$work/actual"; then
  echo "the Windows install differs (- expected, + found)" >&2
  exit 1
fi
dll="$work/install/MOLVA32.DLL"
file -b "$dll" | grep -q 'PE32 executable (DLL).*Intel 80386' || { echo "MOLVA32.DLL: $(file -b "$dll")" >&2; exit 1; }
# Stripped: no debug sections and no symbol table left in the DLL; they are
# in the debug file, which the DLL names.
objdump=i686-w64-mingw32-objdump
if "$objdump" -h "$dll" | grep -q '\.debug_'; then echo "the installed MOLVA32.DLL keeps debug sections" >&2; exit 1; fi
if [ "$("$objdump" -t "$dll" | grep -c '^\[')" -ne 0 ]; then echo "the installed MOLVA32.DLL keeps symbols" >&2; exit 1; fi
"$objdump" -h "$dll.debug" | grep -q '\.debug_info' || { echo "MOLVA32.DLL.debug holds no debug information" >&2; exit 1; }
i686-w64-mingw32-objcopy --dump-section .gnu_debuglink="$work/debuglink" "$dll" "$work/scratch.dll"
[ "$(tr -d '\0' <"$work/debuglink" | head -c 17)" = MOLVA32.DLL.debug ] ||
  { echo "the installed MOLVA32.DLL does not name MOLVA32.DLL.debug" >&2; exit 1; }
# The stripped DLL still loads and offers every export.
cp "$windows/bin/molva_calls.exe" "$work/install/"
(cd "$work/install" && "$MOLVA_SRC/tests/windows/wine.sh" "$MOLVA_WINE_PREFIX" ./molva_calls.exe MOLVA32.DLL \
  "$work/exports.txt" --exports) || { echo "the installed MOLVA32.DLL does not load under Wine" >&2; exit 1; }
rm "$work/install/molva_calls.exe"
echo "windows install: $(tr '\n' ' ' <"$work/actual")(MOLVA32.DLL $(stat -c %s "$dll") bytes)"
