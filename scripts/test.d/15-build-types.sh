# packages: build unit
# The other build types build with the test suite, warnings as errors:
# Debug (-O0, assertions on), RelWithDebInfo (-O2) and MinSizeRel (-Os).
# What GCC warns about depends on the optimisation level, so each must
# build. To keep the step cheap the trees are built, not tested (the
# release tree of 10-unit and the sanitizer trees run the tests, the latter
# with assertions on), and without debug information: -g changes neither
# the code GCC makes nor its warnings, and is a third of the compile time.
#
# The test suite is seven eighths of what these trees compile. On a machine
# of fewer than MOLVA_TYPES_TESTS_JOBS jobs (default 8; CI's machine may
# have two cores, where the three suites alone would take a quarter of an
# hour) these trees build the library only (the tool is built with
# warnings as errors by the release, sanitizer and package trees); the
# release and sanitizer trees still build and run the tests.
# MOLVA_TYPES_TESTS=ON or OFF decides it either way.
set -euo pipefail
source "$(dirname "$0")/common.sh"
with_tests=${MOLVA_TYPES_TESTS:-}
if [ -z "$with_tests" ]; then
  if [ "$MOLVA_JOBS" -ge "${MOLVA_TYPES_TESTS_JOBS:-8}" ]; then with_tests=ON; else with_tests=OFF; fi
fi
if [ "$with_tests" = OFF ]; then
  echo "--- the test suite is left out of these trees ($MOLVA_JOBS jobs; MOLVA_TYPES_TESTS=ON builds it)"
  if [ -n "${MOLVA_SUMMARY:-}" ]; then
    echo "build types: Debug, RelWithDebInfo, MinSizeRel built without the tests and the tool ($MOLVA_JOBS jobs)" >>"$MOLVA_SUMMARY"
  fi
fi
for type in Debug RelWithDebInfo MinSizeRel; do
  echo "--- $type"
  tree="$MOLVA_BUILD_ROOT/type-$type"
  flags=()
  case "$type" in
    Debug) flags=(-DCMAKE_C_FLAGS_DEBUG= -DCMAKE_CXX_FLAGS_DEBUG=) ;;
    RelWithDebInfo)
      flags=("-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG") ;;
  esac
  molva_configure "$tree" "$type" "${flags[@]}" -DMOLVA_BUILD_TESTS="$with_tests"
  if [ "$with_tests" = ON ]; then molva_build "$tree"; else molva_build "$tree" molva; fi
done
