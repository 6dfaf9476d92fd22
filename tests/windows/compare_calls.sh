#!/usr/bin/env bash
# Runs the table of calls on Linux (libmolva.so) and on Windows (MOLVA32.DLL
# under Wine) over copies of the same fixture folder, and compares the two
# transcripts and the two folders the calls leave behind, byte for byte.
#
#   compare_calls.sh <work folder> <call_fixtures> <linux molva_calls> <libmolva.so>
#                    <wine.sh> [<windows build tree>]
#
# The Windows build tree (built, with MOLVA32.DLL and molva_calls.exe in
# bin/ and its Wine prefix in wine/) comes from the last argument or from
# the environment variable MOLVA_WINDOWS_BUILD_DIR; without one the test is
# skipped (exit status 77). The Windows program finds MOLVA32.DLL in its own
# folder.
set -euo pipefail

if [ $# -lt 5 ] || [ $# -gt 6 ]; then
  echo "usage: compare_calls.sh <work> <fixtures> <calls> <library> <wine.sh> [<windows build tree>]" >&2
  exit 2
fi
work=$1 fixtures=$2 calls=$3 library=$4 wine=$5
windows=${6:-${MOLVA_WINDOWS_BUILD_DIR:-}}
if [ -z "$windows" ]; then
  echo "compare_calls: no Windows build tree (MOLVA_WINDOWS_BUILD_DIR): skipped"
  exit 77
fi
calls_exe="$windows/bin/molva_calls.exe"
prefix="$windows/wine/prefix"
if [ ! -f "$calls_exe" ] || [ ! -f "$windows/bin/MOLVA32.DLL" ]; then
  echo "compare_calls: $windows holds no built MOLVA32.DLL and molva_calls.exe" >&2
  exit 1
fi

rm -rf "$work"
mkdir -p "$work"
"$fixtures" "$work/fixtures"
cp -a "$work/fixtures" "$work/linux"
cp -a "$work/fixtures" "$work/windows"

(cd "$work/linux" && "$calls" "$library" ../linux.txt)
(cd "$work/windows" && "$wine" "$prefix" "$calls_exe" MOLVA32.DLL ../windows.txt)

status=0
if ! diff -u "$work/linux.txt" "$work/windows.txt"; then
  echo "compare_calls: the transcripts differ (- Linux, + Windows)" >&2
  status=1
fi
if ! diff -r "$work/linux" "$work/windows"; then
  echo "compare_calls: the calls left different files behind" >&2
  status=1
fi
rows=$(grep -c ' | ' "$work/linux.txt" || true)
echo "compare_calls: $rows rows; exports: $(grep -c ': built$' "$work/linux.txt" || true) built"
exit $status
