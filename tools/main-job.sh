#!/usr/bin/env bash
# Builds the tool and runs its main job: a package install on every adapter of a newly created default simulated
# machine, then a reboot of that machine and the versions the adapters run afterwards.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)" --target qrelnvm tool_qrelnvm_pkgbuild tool_qrelnvm_sim

# The machine of this job lives in the build folder, made anew each time.
export QRELNVM_SIM_DIR="$build/main-job/machine"
rm -rf "$build/main-job"
mkdir -p "$QRELNVM_SIM_DIR"
cd "$build/main-job"
"$build/qrelnvm_sim" create
"$build/qrelnvm_pkgbuild" "$top/tools/sample-package.json" sample.pkg

"$build/qrelnvm" -y install sample.pkg
"$build/qrelnvm_sim" reboot
# After the reboot each adapter runs the new version, so the same package is not installed again.
"$build/qrelnvm" -y install sample.pkg
