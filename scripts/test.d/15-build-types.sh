# packages: build unit
# The other build types build with the test suite, warnings as errors:
# Debug (-O0, assertions on), RelWithDebInfo (-O2) and MinSizeRel (-Os).
# What GCC warns about depends on the optimisation level, so each must
# build. To keep the step cheap the trees are built, not tested (the
# release tree of 10-unit and the sanitizer trees run the tests, the latter
# with assertions on), and without debug information: -g changes neither
# the code GCC makes nor its warnings, and is a third of the compile time.
set -euo pipefail
source "$(dirname "$0")/common.sh"
for type in Debug RelWithDebInfo MinSizeRel; do
  echo "--- $type"
  tree="$MOLVA_BUILD_ROOT/type-$type"
  flags=()
  case "$type" in
    Debug) flags=(-DCMAKE_C_FLAGS_DEBUG= -DCMAKE_CXX_FLAGS_DEBUG=) ;;
    RelWithDebInfo)
      flags=("-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG") ;;
  esac
  molva_configure "$tree" "$type" "${flags[@]}"
  molva_build "$tree"
done
