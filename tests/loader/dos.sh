#!/usr/bin/env bash
# tools/dos-check on the example project's package built with the options
# given; with --flip, on a copy whose graphics file has its middle byte
# inverted, which must fail, naming the chunk; with --stale, a second run in
# the first one's --keep folder whose DOSBox does nothing, which must fail
# too. Status 77: no nasm or DOSBox.
# Usage: dos.sh [--flip|--stale] BUILDDIR SOURCEDIR LETTER [tilmak options...]
set -u
flip=0 stale=0
[ "$1" = --flip ] && { flip=1; shift; }
[ "$1" = --stale ] && { stale=1; shift; }
build=$1 src=$2 letter=$3
shift 3
for tool in nasm dosbox; do
  command -v $tool >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
bash "$src/tests/loader/package.sh" "$out/pkg" "$letter" "$build" "$src" "$@" || exit 1
check=("$src/tools/dos-check" --unpack "$build/tilmak-unpack" --timeout 120)
if [ $stale = 1 ]; then
  "${check[@]}" --keep "$out/keep" "$out/pkg" || exit 1
  mkdir "$out/bin"
  printf '#!/bin/sh\nexit 0\n' > "$out/bin/dosbox"
  chmod +x "$out/bin/dosbox"
  if PATH="$out/bin:$PATH" "${check[@]}" --keep "$out/keep" "$out/pkg"; then
    echo "FAIL: a DOSBox that ran nothing passed on the earlier run's output"
    exit 1
  fi
  echo "the earlier run's output is not taken"
  exit 0
fi
if [ $flip = 0 ]; then
  exec "${check[@]}" "$out/pkg"
fi
size=$(stat -c %s "$out/pkg/${letter}GAGRAPH.DEM")
"${check[@]}" --flip $((size / 2)) "$out/pkg" 2>"$out/err"
status=$?
cat "$out/err"
if [ $status -ne 1 ] || ! grep -Eq "chunk [0-9]+ differs from tilmak-unpack's|chunk [0-9]+: the coded bytes ran out" "$out/err"; then
  echo "FAIL: a flipped byte gave status $status without naming a chunk"
  exit 1
fi
echo "the flipped byte is caught"
