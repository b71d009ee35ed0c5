#!/usr/bin/env bash
# Runs the Windows executable under Wine and the Linux build on a simulated machine without adapters, each in a
# fresh folder, and compares what each command prints, its exit code and the files it leaves. Also checks what
# only the Windows build does: the configuration file's Windows line ends, the event-log source in the registry.
# Usage: compare_with_linux.sh LINUX_BUILD_DIR WINDOWS_EXE   (WINEPREFIX set to a prepared prefix)
set -uo pipefail
linux_build=$1
windows_exe=$2
top=$(cd "$(dirname "$0")/../.." && pwd)
# Wine, with one more run for a program it did not start.
wine_run="$top/tools/wine-run.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

pass() { passed=$((passed + 1)); echo "ok    $1"; }
fail() { failed=$((failed + 1)); echo "FAIL  $1"; [ -n "${2:-}" ] && echo "$2" | head -n 40; }

# A simulated machine with no adapters for the Linux side.
sim_dir="$work/machine"
python3 - "$work/empty.json" <<'EOF'
import json, sys
json.dump({"adapters": [], "functions": [], "computer_name": "QRELHOST01", "os_version": "10.0.20348",
           "system_directory": "C:\\Windows\\system32", "clock": {"virtual": True, "epoch": 1767261600}},
          open(sys.argv[1], "w"))
EOF
QRELNVM_SIM_DIR="$sim_dir" "$linux_build/qrelnvm_sim" create --from "$work/empty.json" >/dev/null

# Packages: the sample, a richer one, and broken variants of the sample (a flipped data byte, a cut tail, a
# signature by another key).
pkgs="$work/packages"
mkdir -p "$pkgs"
"$linux_build/qrelnvm_pkgbuild" "$top/tools/sample-package.json" "$pkgs/sample.pkg" >/dev/null
"$linux_build/qrelnvm_pkgbuild" "$top/tests/fuzz/seeds/package-rich.json" "$pkgs/rich.pkg" >/dev/null
python3 - "$top/tools/sample-package.json" "$pkgs" <<'EOF'
import json, sys
base = json.load(open(sys.argv[1]))
variants = {
    "flipped": {"break": [{"flip": 300, "mask": 4}]},
    "cut": {"break": [{"truncate": 400}]},
    "crc-fixed-flip": {"break": [{"flip": 300, "mask": 4}, "fix_crc"]},
}
for name, extra in variants.items():
    d = dict(base)
    d.update(extra)
    json.dump(d, open(f"{sys.argv[2]}/{name}.json", "w"))
EOF
for v in flipped cut crc-fixed-flip; do
  "$linux_build/qrelnvm_pkgbuild" "$pkgs/$v.json" "$pkgs/$v.pkg" >/dev/null
done

# Runs a command line on each build in a fresh folder and compares the two: $1 names the case, $2 is the folder's
# layout ("all": every package; "sub": only sample.pkg and rich.pkg, in the subfolder sub), $3 a sed script that
# turns the Linux output into the Windows one (paths), then the Linux arguments, "--", and the Windows arguments.
compare_sides() {
  local name=$1 layout=$2 rewrite=$3; shift 3
  local linux_args=()
  while [ "$1" != "--" ]; do linux_args+=("$1"); shift; done
  shift
  local lin="$work/run/$name/linux" win="$work/run/$name/windows"
  for dir in "$lin" "$win"; do
    if [ "$layout" = sub ]; then
      mkdir -p "$dir/sub"
      cp "$pkgs/sample.pkg" "$pkgs/rich.pkg" "$dir/sub/"
    else
      mkdir -p "$dir"
      cp "$pkgs"/*.pkg "$dir/"
    fi
  done
  (cd "$lin" && QRELNVM_SIM_DIR="$sim_dir" "$linux_build/qrelnvm" "${linux_args[@]}" >out 2>err </dev/null; echo $? >rc)
  (cd "$win" && "$wine_run" "$windows_exe" "$@" >out 2>err </dev/null; echo $? >rc)
  tr -d '\r' <"$win/out" >"$win/out.lf"
  tr -d '\r' <"$win/err" >"$win/err.lf"
  local diffs
  sed -e "$rewrite" "$lin/out" >"$lin/out.expected"
  diffs=$(diff "$lin/out.expected" "$win/out.lf"; diff "$lin/err" "$win/err.lf"; diff "$lin/rc" "$win/rc")
  if [ -z "$diffs" ]; then pass "$name: same output and exit code ($(cat "$lin/rc"))"; else fail "$name" "$diffs"; fi
}

# Runs one command line on both builds in fresh folders holding the packages; $1 names the case.
run_both() {
  local name=$1; shift
  compare_sides "$name" all "" "$@" -- "$@"
}

run_both version version
run_both main-help -h
run_both install-help install -h
run_both type-table -type=?
run_both listdev listdev
run_both list-sample list sample.pkg
run_both list-rich -v list rich.pkg
run_both view-sample view sample.pkg
run_both view-rich view rich.pkg
run_both verify-sample verify sample.pkg
run_both verify-flipped verify flipped.pkg
run_both verify-cut verify cut.pkg
run_both verify-crc-fixed verify crc-fixed-flip.pkg
run_both list-cut list cut.pkg
run_both view-missing view missing.pkg
run_both list-nomatch list "nomatch*.pkg"
run_both verify-all -continue verify "*.pkg"
# A pattern in a subfolder: Windows takes a backslash as a folder separator as well as '/'.
compare_sides list-subfolder sub "" list "sub/*.pkg" -- list "sub/*.pkg"
compare_sides list-subfolder-backslash sub 's|^Package File: sub/|Package File: sub\\|' \
  list "sub/*.pkg" -- list 'sub\*.pkg'
compare_sides list-subfolder-nomatch sub 's|^Package File: sub/|Package File: sub\\|' \
  list "sub/none*.pkg" -- list 'sub\none*.pkg'

# The first run writes the default configuration, in Windows' text mode: the same text with CRLF line ends.
first="$work/run/version/windows/qrelnvm.conf"
expected=$(sed 's/$/\r/' "$work/run/version/linux/qrelnvm.conf" | od -An -tx1)
if [ -f "$first" ] && [ "$(od -An -tx1 <"$first")" = "$expected" ] &&
   [ "$(wc -c <"$work/run/version/linux/qrelnvm.conf")" = 250 ]; then
  pass "first run: configuration file is the default text, line ends as the Windows runtime writes them"
else
  fail "first run: configuration file" "$(od -c "$first" 2>/dev/null | head -n 5)"
fi

# The second run logs the version line (the time stamp aside).
for side in linux windows; do
  dir="$work/run/version/$side"
  if [ "$side" = linux ]; then
    (cd "$dir" && QRELNVM_SIM_DIR="$sim_dir" "$linux_build/qrelnvm" version >/dev/null 2>&1)
  else
    (cd "$dir" && "$wine_run" "$windows_exe" version >/dev/null 2>&1)
  fi
  tr -d '\r' <"$dir/qrelnvm.log" | sed -E 's/^[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9:]{8} [0-9]{4}   /TIME   /' >"$dir/log.masked"
done
if [ -s "$work/run/version/windows/log.masked" ] &&
   diff -q "$work/run/version/linux/log.masked" "$work/run/version/windows/log.masked" >/dev/null; then
  pass "second run: log line $(head -n 1 "$work/run/version/windows/log.masked")"
else
  fail "second run: log line" "$(diff "$work/run/version/linux/log.masked" "$work/run/version/windows/log.masked")"
fi

# The dispatcher registers the event-log source in the registry.
key='HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application\QRELNVM'
query=$("$wine_run" reg query "$key" 2>/dev/null | tr -d '\r')
if echo "$query" | grep -q 'EventMessageFile *REG_EXPAND_SZ .*\\nvm_event_log.dll$' &&
   echo "$query" | grep -q 'CategoryMessageFile *REG_EXPAND_SZ .*\\nvm_event_log.dll$' &&
   echo "$query" | grep -q 'CategoryCount *REG_DWORD *0x1$'; then
  pass "event-log source registered in the registry"
else
  fail "event-log source registered in the registry" "$query"
fi

echo "windows: $passed passed, $failed failed"
[ "$failed" = 0 ]
