#!/bin/sh
# Only the codec layer (src/image/codec) includes the headers of
# libjpeg-turbo and libtiff: everything else reaches JPEG and TIFF coding
# through its operations.
# usage: codec_include_check.sh SOURCE_DIR
set -eu
cd "$1"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  files=$(git ls-files '*.c' '*.cpp' '*.h' '*.cc' '*.hpp')
else
  files=$(find include src tools tests fuzz bench doc -name '*.c' -o -name '*.cpp' -o -name '*.h')
fi
pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](jpeglib|jerror|jconfig|jmorecfg|turbojpeg|tiffio|tiff|tiffconf|tiffvers)\.h[>"]'
# shellcheck disable=SC2086
found=$(grep -EHn "$pattern" $files | grep -v '^src/image/codec/' || true)
if [ -n "$found" ]; then
  echo "$found"
  echo "codec_include_check: only src/image/codec may include the libjpeg and libtiff headers" >&2
  exit 1
fi
