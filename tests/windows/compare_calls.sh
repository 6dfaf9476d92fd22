#!/usr/bin/env bash
# Runs the table of calls on Linux (libmolva.so) and on Windows (MOLVA32.DLL
# under Wine) over copies of the same fixture folder, and compares the two
# transcripts and the two folders the calls leave behind, byte for byte.
#
#   compare_calls.sh <work folder> <call_fixtures> <linux molva_calls> <libmolva.so>
#                    <wine.sh> <wine prefix> <molva_calls.exe>
#
# The Windows program finds MOLVA32.DLL in its own folder.
set -euo pipefail

if [ $# -ne 7 ]; then
  echo "usage: compare_calls.sh <work> <fixtures> <calls> <library> <wine.sh> <prefix> <calls.exe>" >&2
  exit 2
fi
work=$1 fixtures=$2 calls=$3 library=$4 wine=$5 prefix=$6 calls_exe=$7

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
not_built=$(grep -c ' | .*: not built$' "$work/linux.txt" || true)
echo "compare_calls: $rows rows, $not_built of them not built yet; exports: $(grep -c ': built$' "$work/linux.txt" || true) built"
exit $status
