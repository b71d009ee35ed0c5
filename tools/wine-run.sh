#!/usr/bin/env bash
# Runs a Windows program under Wine: the Windows build's emulator for its tests and their listing, and the
# Windows checks' way to run the executable. A run that fails without one byte of output never started its program
# (Wine failing to start it in a prefix still settling): it is run once more, and the retry is said on stderr and
# added to the file QRELNVM_WINE_RETRY_LOG names, when set, so that the build's log shows it.
set -u
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
wine "$@" >"$out" 2>"$err"
rc=$?
if [ "$rc" != 0 ] && [ ! -s "$out" ] && [ ! -s "$err" ]; then
  note="wine-run: '$*' ended with $rc and no output at all: run once more"
  echo "$note" >&2
  if [ -n "${QRELNVM_WINE_RETRY_LOG:-}" ]; then echo "$note" >>"$QRELNVM_WINE_RETRY_LOG"; fi
  wine "$@" >"$out" 2>"$err"
  rc=$?
fi
cat "$out"
cat "$err" >&2
exit "$rc"
