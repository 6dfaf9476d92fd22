#!/bin/sh
# Compiles a C file that must be refused with the named warning:
#   refused.sh COMPILER INCLUDE_DIR SOURCE WARNING
set -u
out=$("$1" -std=c11 -Werror="$4" -I"$2" -c "$3" -o /dev/null 2>&1)
if [ $? -eq 0 ]; then
  echo "$3 compiled, but -W$4 should have refused it"
  exit 1
fi
case "$out" in
  *"$4"*) exit 0 ;;
  *) echo "$3 failed for another reason:"; echo "$out"; exit 1 ;;
esac
