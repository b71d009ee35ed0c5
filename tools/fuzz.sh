#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer + UndefinedBehaviorSanitizer) and runs each for the
# given number of seconds (default 30), starting from seed files made by the package builder. Fails on any crash,
# leak, timeout or sanitizer report.
set -euo pipefail
seconds=${1:-30}
top=$(cd "$(dirname "$0")/.." && pwd)
dir="$top/build-fuzz"
CC=clang CXX=clang++ cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQRELNVM_FUZZ=ON -DQRELNVM_TESTS=OFF \
  >/dev/null
cmake --build "$dir" -j "$(nproc)" --target fuzz_package fuzz_item fuzz_vpd fuzz_metadata fuzz_description \
  tool_qrelnvm_pkgbuild >/dev/null

seeds="$dir/seeds"
rm -rf "$seeds"
mkdir -p "$seeds/package" "$seeds/item" "$seeds/vpd" "$seeds/metadata" "$seeds/description"
cp "$top"/tests/fuzz/seeds/metadata/* "$seeds/metadata/"
# The builder's descriptions are themselves the description target's seeds.
cp "$top"/tests/fuzz/seeds/description/* "$top"/tests/fuzz/seeds/*.json "$seeds/description/"
for desc in "$top"/tests/fuzz/seeds/*.json; do
  name=$(basename "$desc" .json)
  "$dir/qrelnvm_pkgbuild" "$desc" "$seeds/$name.bin"
  case "$name" in
    package-*) cp "$seeds/$name.bin" "$seeds/package/" ;;
    vpd-*) tail -c +5 "$seeds/$name.bin" > "$seeds/vpd/$name.bin" ;;
    item-*)
      # The item target's input starts with the type and the attribute flags (with the right-checksum bit).
      type=${name#item-}; type=${type%%-*}
      printf "$(printf '\\x%02x\\x%02x\\x10\\x80' $((type & 255)) $((type >> 8)))" > "$seeds/item/$name.bin"
      cat "$seeds/$name.bin" >> "$seeds/item/$name.bin" ;;
  esac
done

status=0
for target in fuzz_package fuzz_item fuzz_vpd fuzz_metadata fuzz_description; do
  corpus="$dir/corpus/$target"
  mkdir -p "$corpus" "$dir/artifacts"
  seed_dir="$seeds/${target#fuzz_}"
  echo "== $target for ${seconds}s"
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
      "$dir/tests/fuzz/$target" "$corpus" "$seed_dir" -max_total_time="$seconds" -max_len=65536 -timeout=20 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$dir/artifacts/$target-" \
      > "$dir/$target.log" 2>&1; then
    echo "!! $target found a fault; see $dir/$target.log"
    tail -n 40 "$dir/$target.log"
    status=1
  fi
  grep -E "stat::number_of_executed_units|Done [0-9]+ runs" "$dir/$target.log" | tail -n 2 || true
done
exit $status
