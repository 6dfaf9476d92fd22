# packages: build unit
# The other build types, each with the test suite and warnings as errors:
# Debug (-O0, assertions on), RelWithDebInfo (-O2 -g) and MinSizeRel (-Os).
# What GCC warns about depends on the optimisation level, so each must
# build; the unit tests run in each as well (seconds, next to the build).
set -euo pipefail
source "$(dirname "$0")/common.sh"
for type in Debug RelWithDebInfo MinSizeRel; do
  echo "--- $type"
  tree="$MOLVA_BUILD_ROOT/type-$type"
  molva_configure "$tree" "$type"
  molva_build "$tree"
  molva_ctest "$tree" -L unit
done
