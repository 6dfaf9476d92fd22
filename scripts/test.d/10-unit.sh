# packages: build unit interop
# The library, the tool and the whole test suite in a release build (-O3,
# what a packager or a user who wants speed builds), warnings as errors.
# The comparison with the Windows DLL (label wine) runs in 40-wine.sh.
set -euo pipefail
source "$(dirname "$0")/common.sh"
molva_configure_unit
molva_build "$MOLVA_UNIT_TREE"
molva_ctest "$MOLVA_UNIT_TREE" -LE wine
