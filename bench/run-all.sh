#!/usr/bin/env bash
# Runs every bench/*_bench.sh with the build folder; reports which missed.
# Usage: bench/run-all.sh [build-dir]   (default: build)
set -uo pipefail

HERE="$(cd "$(dirname "$0")" && pwd)"
BUILD="${1:-build}"
case "$BUILD" in /*) ;; *) BUILD="$(pwd)/$BUILD" ;; esac

failed=()
for bench in "$HERE"/*_bench.sh; do
  [ -e "$bench" ] || continue
  name="$(basename "$bench" .sh)"
  echo "=== $name"
  if ! bash "$bench" "$BUILD"; then failed+=("$name"); fi
  echo
done

if [ "${#failed[@]}" -gt 0 ]; then
  echo "benchmarks that failed or missed their target: ${failed[*]}" >&2
  exit 1
fi
echo "all benchmarks met their targets"
