#!/usr/bin/env bash
# Runs every fuzz_* target of a fuzz build for the given seconds, each from a
# seed corpus written by its seed_* program (when there is one) and with its
# dictionary fuzz/<name>.dict (when there is one).
# Usage: fuzz/run-fuzz.sh <builddir> <seconds>
set -eu
build=${1:?usage: run-fuzz.sh <builddir> <seconds>}
seconds=${2:-60}
build=$(cd "$build" && pwd)   # the targets change folder
here=$(cd "$(dirname "$0")" && pwd)
status=0
found=0
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  found=1
  name=${target##*/fuzz_}
  corpus=$build/fuzz/corpus/$name
  artifacts=$build/fuzz/artifacts/$name
  mkdir -p "$corpus" "$artifacts"
  if [ -x "$build/fuzz/seed_$name" ]; then
    "$build/fuzz/seed_$name" "$corpus"
  fi
  args=(-max_total_time="$seconds" -timeout="${FUZZ_TIMEOUT:-30}" -close_fd_mask=1 -artifact_prefix="$artifacts/" -print_final_stats=1)
  [ -f "$here/$name.dict" ] && args+=(-dict="$here/$name.dict")
  echo "== fuzz_$name for $seconds s"
  if ! "$target" "${args[@]}" "$corpus"; then
    echo "fuzz_$name found a fault; the input is in $artifacts" >&2
    status=1
  fi
done
if [ "$found" = 0 ]; then
  echo "no fuzz targets in $build/fuzz" >&2
  exit 1
fi
exit $status
