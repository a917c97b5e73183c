#!/bin/sh
# Installs what the build needs, builds the simulated printer and the
# example POS (Release, without tests or sanitizers, in a folder of their
# own: build/fiscal-day, or YV_BUILD) and plays one fiscal day on the
# simulated printer, as a POS would drive it. The printer's memories stay in
# the work directory (default ./fiscal-day): run it again to see the
# counters carry over. YV_JOBS limits the compile jobs (default: the number
# of cores).
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
build=${YV_BUILD:-$top/build/fiscal-day}
jobs=${YV_JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DYV_SANITIZE=OFF -DYV_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$jobs" --target fiscalday fpsetup yvfpvirtual >/dev/null
exec "$build/bin/fiscalday" "${1:-fiscal-day}"
