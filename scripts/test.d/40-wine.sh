# The Windows DLL: build MOLVA32.DLL and its tests with mingw-w64, run them
# under Wine (objdump check of the exports, the platform tests, loading by
# ordinal and name), then run the table of calls through libmolva.so and
# through MOLVA32.DLL and compare the transcripts and the files they leave,
# and check what the Windows build installs.
set -euo pipefail
windows="$MOLVA_BUILD_ROOT/mingw"
linux="$MOLVA_BUILD_ROOT/release"

# Wine runs in a fresh prefix in a private temporary folder, removed at the
# end (wineserver is stopped first so that nothing holds it open).
work=$(mktemp -d)
export MOLVA_WINE_PREFIX="$work/wine/prefix"
cleanup() {
  WINEPREFIX="$MOLVA_WINE_PREFIX" wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

cmake -S "$MOLVA_SRC" -B "$windows" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$MOLVA_SRC/cmake/mingw-i686.cmake"
cmake --build "$windows" -j "$MOLVA_JOBS"
# The first test to start Wine creates its prefix (a few seconds, once).
ctest --test-dir "$windows" --output-on-failure -j "$MOLVA_JOBS"

# The Linux side: the tree of 10-unit.sh (only what the comparison needs is
# built when that step did not run).
cmake -S "$MOLVA_SRC" -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$linux" -j "$MOLVA_JOBS" --target molva molva_calls molva_call_fixtures
MOLVA_WINDOWS_BUILD_DIR="$windows" ctest --test-dir "$linux" --output-on-failure -R '^calls_'

# The Windows install: the DLL, its import library, the header and the
# documents, flat in one folder.
cmake --install "$windows" --prefix "$work/install" >/dev/null
cat >"$work/expected" <<LIST
MOLVA32.DLL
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
file -b "$work/install/MOLVA32.DLL" | grep -q 'PE32 executable (DLL).*Intel 80386' ||
  { echo "MOLVA32.DLL: $(file -b "$work/install/MOLVA32.DLL")" >&2; exit 1; }
echo "windows install: $(tr '\n' ' ' <"$work/actual")"
