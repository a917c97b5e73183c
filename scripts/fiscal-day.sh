#!/bin/sh
# Installs what the build needs, builds the libraries (without sanitizers)
# and plays one fiscal day on the simulated printer, as a POS would drive it.
# The printer's memories stay in the work directory (default ./fiscal-day):
# run it again to see the counters carry over.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
build=${YV_BUILD:-$top/build/release}
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DYV_SANITIZE=OFF -DYV_TESTS=ON >/dev/null
cmake --build "$build" --target fiscalday fpsetup yvfpvirtual >/dev/null
exec "$build/bin/fiscalday" "${1:-fiscal-day}"
