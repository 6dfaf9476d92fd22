# packages: build interop bench
# The micro-benchmarks build and each runs briefly, the comparison with the
# other readers runs once on a tiny corpus, the codec comparison with djpeg
# and cjpeg and the writers' comparison with cjpeg once on a small picture,
# and the picture readers' comparison with djpeg, ImageMagick and exiftool
# once on small generated files (smoke runs: the figures are not judged
# here; bench/compare, bench/codec_compare, bench/write_compare and
# bench/reader_compare without --quick make the real tables).
set -euo pipefail
source "$(dirname "$0")/common.sh"
build="$MOLVA_BUILD_ROOT/bench"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The tree bench/compare builds, with warnings as errors (it keeps what it
# does not set itself).
molva_configure "$build" Release -DMOLVA_BUILD_BENCH=ON -DMOLVA_BUILD_TESTS=OFF
python3 "$MOLVA_SRC/bench/compare" --quick --build "$build" --jobs "$MOLVA_JOBS" --work "$work/compare" \
  --out "$build/compare-quick.md"
python3 "$MOLVA_SRC/bench/codec_compare" --quick --build "$build" --jobs "$MOLVA_JOBS" --work "$work/codec" \
  --out "$build/codec-compare-quick.md"
python3 "$MOLVA_SRC/bench/reader_compare" --quick --build "$build" --jobs "$MOLVA_JOBS" --work "$work/readers" \
  --out "$build/reader-compare-quick.md"
python3 "$MOLVA_SRC/bench/write_compare" --quick --build "$build" --jobs "$MOLVA_JOBS" --work "$work/write" \
  --out "$build/write-compare-quick.md"
"$build/bin/molva_bench" --benchmark_min_time=0.01
