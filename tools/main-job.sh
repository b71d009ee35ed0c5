#!/usr/bin/env bash
# Builds the tool and runs its main job on the default simulated machine.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$top/build" -j "$(nproc)" --target qrelnvm
"$top/build/qrelnvm" -type=?
