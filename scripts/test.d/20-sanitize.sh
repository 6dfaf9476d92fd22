# packages: build unit interop
# The library and the whole test suite again with AddressSanitizer (with
# its leak check) and UndefinedBehaviorSanitizer, every finding fatal; then
# the thread tests with ThreadSanitizer.
set -euo pipefail
source "$(dirname "$0")/common.sh"
asan="$MOLVA_BUILD_ROOT/asan"
tsan="$MOLVA_BUILD_ROOT/tsan"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

# -O1 with line tables: the usual optimisation for sanitized runs, and
# quicker to build on a small machine than -O2 -g.
flags=("-DCMAKE_CXX_FLAGS=-O1 -g1" "-DCMAKE_C_FLAGS=-O1 -g1")

molva_configure "$asan" None "${flags[@]}" -DMOLVA_SANITIZE=address,undefined
molva_build "$asan"
# (The format check of the sources runs in 10-unit: it does not depend on
# the build.)
molva_ctest "$asan" -LE wine -E '^source_format$'

molva_configure "$tsan" None "${flags[@]}" -DMOLVA_SANITIZE=thread
molva_build "$tsan" molva_thread_tests
molva_ctest "$tsan" -L threads
