#!/bin/sh
# Every C and C++ source of the tree matches .clang-format.
# usage: format_check.sh SOURCE_DIR [CLANG_FORMAT]
set -eu
cd "$1"
tool="${2:-clang-format}"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  files=$(git ls-files '*.c' '*.cpp' '*.h')
else
  files=$(find include src tools tests fuzz bench doc -name '*.c' -o -name '*.cpp' -o -name '*.h')
fi
# shellcheck disable=SC2086
if ! "$tool" --dry-run --Werror $files; then
  echo "format_check: the files above differ from .clang-format; run: $tool -i FILE" >&2
  exit 1
fi
