#!/usr/bin/env bash
# Runs every benchmark program of the build (bench/<area>/bench_*).
set -euo pipefail
build=${1:-build}
status=0
while IFS= read -r b; do
  echo "== $(basename "$b")"
  "$b" || status=1
done < <(find "$build/bench" -type f -name 'bench_*' -perm -u+x 2>/dev/null | sort)
exit $status
