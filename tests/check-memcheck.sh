#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/memcheck on a program that ends before its first step: the check
# fails, and still prints the status and Valgrind's log instead of stopping
# silently at the signal it can no longer send.
set -uo pipefail
memcheck=$1
command -v valgrind >/dev/null || { echo "no valgrind"; exit 77; }
output=$("$memcheck" /bin/false 2>&1)
status=$?
echo "$output"
[ "$status" -ne 0 ] || { echo "FAIL: memcheck passed a program that died"; exit 1; }
grep -qx 'memcheck: 0 steps, exit status 1' <<<"$output" ||
    { echo "FAIL: no status line"; exit 1; }
echo "PASS"
