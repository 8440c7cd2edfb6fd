#!/usr/bin/env bash
# The C loader (c89) or the DOS expander (dos) on every package recorded in
# tests/regression: the option sets of those runs (-HUGE, -NS, -OFF, -X, -BIT
# with -4 or -T8, ...). Status 77: no nasm or DOSBox for dos.
# Usage: recorded.sh c89 TLKTEST BUILDDIR SOURCEDIR | recorded.sh dos BUILDDIR SOURCEDIR
set -u
mode=$1
shift
if [ "$mode" = c89 ]; then tlktest=$1; shift; fi
build=$1 src=$2
if [ "$mode" = dos ]; then
  for tool in nasm dosbox; do
    command -v $tool >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
  done
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0 count=0
for out in "$src"/tests/regression/*/*/out; do
  graph=$(cd "$out" && ls | grep -E '^[CEV]GAGRAPH\.' | head -1)
  [ -n "$graph" ] || continue
  count=$((count + 1))
  letter=${graph:0:1} ext=${graph#*.}
  echo "== ${out#"$src"/}"
  if [ "$mode" = c89 ]; then
    "$build/tilmak-unpack" chunks "$out" -"$letter" "$ext" --data "$work/chunks.bin" >"$work/chunks.txt" &&
      python3 "$src/tests/loader/shapes.py" "$build/tilmak-unpack" "$out" "$letter" "$ext" "$work/shapes.txt" &&
      "$tlktest" check "$out" "$letter" "$ext" "$work/chunks.txt" "$work/chunks.bin" "$work/shapes.txt" &&
      "$tlktest" damage "$out" "$letter" "$ext" || status=1
  else
    "$src/tools/dos-check" --unpack "$build/tilmak-unpack" --timeout 120 -"$letter" "$ext" "$out" || status=1
  fi
done
[ $count -gt 0 ] || { echo "no recorded packages in $src/tests/regression"; exit 1; }
exit $status
