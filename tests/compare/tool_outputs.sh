#!/bin/bash
# tool_outputs.sh - records what the tool shows and writes for every file of
# the folders given: every read command (text and --json), every edit on a
# copy (its output and a checksum of the file it leaves), the commands that
# need no file. Two runs, with the tool built before and after a change,
# must give the same transcript when the change is meant to show nothing:
#
#   build/bin/molva_compare_fixtures /tmp/fx          # once, with either build
#   tests/compare/tool_outputs.sh OLD/molva /tmp/fx ../shared/corpus > before.txt
#   tests/compare/tool_outputs.sh build/bin/molva /tmp/fx ../shared/corpus > after.txt
#   diff before.txt after.txt
#
# Files are handled under a working folder of their own with relative names,
# so the transcript does not depend on where it runs.
set -uo pipefail
if [ $# -lt 2 ]; then
  echo "usage: tool_outputs.sh MOLVA FOLDER..." >&2
  exit 2
fi
molva=$(realpath "$1")
shift
folders=()
for f in "$@"; do folders+=("$(realpath "$f")"); done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2

# One run: the command line, its standard output and error, its status.
run() {
  echo "\$ molva $*"
  "$molva" "$@" >out.txt 2>err.txt
  local status=$?
  cat out.txt
  [ -s err.txt ] && sed 's/^/stderr: /' err.txt
  echo "exit $status"
}
# A run in text and in JSON mode.
both() {
  run "$@"
  run --json "$@"
}
# The checksum of a file a command wrote, or that it is missing.
written() {
  if [ -e "$1" ]; then
    echo "wrote $1 $(md5sum <"$1" | cut -d' ' -f1) $(stat -c %s "$1")"
    rm -f "$1"
  else
    echo "no $1"
  fi
}
# An edit on a fresh copy of the file, in text then in JSON mode, each
# followed by the checksum of the copy it leaves.
edit() {
  local file=$1
  shift
  for mode in "" --json; do
    cp -p "f/$file" "e/$file"
    run $mode "${@/#@/e/$file}"
    written "e/$file"
  done
}

mkdir -p f e
run codes
run --json codes
for c in $("$molva" --help | sed -n '/^commands:/,/^options:/p' | awk 'NF > 1 && $1 != "commands:" {print $1}'); do
  run help "$c"
done
for t in 3 4 5 7 256; do
  both template "$t" --out tpl.bin
  written tpl.bin
done
both template 4 --tiff --out tpl.bin
written tpl.bin
both sample s.jpg
written s.jpg
both sample s.jpg --date "2010-11-12 13:14:15"
written s.jpg
mkdir -p names/DCIM/100KESTO names/DCIM/105KESTO names/IM03KIDX
touch names/DCIM/100KESTO/KIMG0007.JPG names/DCIM/100KESTO/KIM00012.WAV
for f in 3 4 5 7 8; do
  for image in jpg tif avi none; do
    both name names/DCIM/100KESTO --format $f --image $image --sound
  done
done
for kind in dcf im; do
  for f in 5 7 8; do both dirname names/DCIM --kind $kind --format $f; done
  both dirname names --kind $kind
done

for folder in "${folders[@]}"; do
  for path in "$folder"/*; do
    [ -f "$path" ] || continue
    name=$(basename "$path")
    case "$name" in *.md) continue ;; esac
    cp -p "$path" "f/$name"
    file="f/$name"
    echo "=== $name"
    both info "$file"
    both info --memory "$file"
    both check "$file"
    both check --memory "$file"
    for n in 3 4 5 7 8 9 10 256; do both check --format $n "$file"; done
    both check --format3 "$file"
    both check --dcf "$file"
    both tags "$file"
    both head "$file"
    both head --new-mpf --new-kmeta "$file"
    for e in rewrite date date-delete memo rotate related clip kmeta kmeta-long segorder modify; do
      both loss "$file" --edit $e
    done
    for c in date memo rotate related serial gps kmeta makernote distortion clip; do both $c "$file"; done
    both wav "$file"
    both wav --memory "$file"
    both avi "$file"
    both avi --memory "$file"
    both makernote "$file" --offset 0x2A0
    both distortion "$file" --offset 0x2A0
    run clip "$file" --extract x.bin
    written x.bin
    run makernote "$file" --extract x.bin
    written x.bin
    run decode "$file" x.bmp --scale 2
    written x.bmp
    run decode "$file" x.png --scale 1
    written x.png
    if "$molva" decode "$file" x.bmp --scale 2 >/dev/null 2>&1; then
      both encode x.bmp y.jpg --quality 400
      written y.jpg
    fi
    rm -f x.bmp
    for r in 1 2; do
      run kmeta "$file" --relation $r --chunk 1 --extract x.bin
      written x.bin
    done

    edit "$name" rewrite @ out.bin --force
    written out.bin
    edit "$name" rewrite @ out.bin --dry-run
    written out.bin
    edit "$name" date @ --set "2005-06-07 08:09:10" --force
    edit "$name" date @ --set "2005-06-07 08:09:10" --dry-run
    edit "$name" date @ --delete --force
    edit "$name" memo @ --set "a memo" --force
    edit "$name" memo @ --set "a memo" --dry-run
    edit "$name" memo @ --set "ünï" --code unicode --force
    edit "$name" memo @ --set "日本" --code jis --force
    edit "$name" rotate @ --set 6 --force
    edit "$name" rotate @ --set 3 --dry-run
    edit "$name" related @ --set KIMG0001.WAV --force
    edit "$name" kmeta @ --set --names A,BC --text "a text" --force
    edit "$name" kmeta @ --set --names A --text "日本" --charset S-JIS --long --force
    edit "$name" kmeta @ --set --names X --text long --long --dry-run
    edit "$name" segorder @ --force
    edit "$name" modify @ out.bin --force
    written out.bin
    edit "$name" clip @ --store "f/$name" --force
    edit "$name" clip @ --store "f/$name" --dry-run
    # Without --force: what an edit that would lose data refuses.
    edit "$name" memo @ --set "unforced"
    rm -f "$file"
  done
done
