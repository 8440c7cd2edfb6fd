#!/usr/bin/env bash
# `make demo` as a newcomer runs it: examples/demo/run-demo.sh on the build,
# into a scratch folder. Every run must pass and standard error must hold no
# warning, of tilmak or of tilmak-unpack.
# Usage: runs_quietly.sh BUILDDIR SOURCEDIR
set -u
build=$1 src=$2
[ -x "$build/tilmak-unpack" ] || { echo "no tilmak-unpack in $build"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# No window, whatever desktop the test runs on: the demo runs with -F alone.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY DEMO_OUT="$work/out" \
  bash "$src/examples/demo/run-demo.sh" "$build" >"$work/stdout" 2>"$work/stderr" </dev/null || status=$?
cat "$work/stdout"
if [ "$status" -ne 0 ]; then
  echo "run-demo.sh failed with status $status; standard error:"
  cat "$work/stderr"
  exit 1
fi
# The demo really ran: a checked package for every adapter.
for letter in E V C; do
  grep -qx "== tilmak -$letter -F.*" "$work/stdout" || { echo "no tilmak run for -$letter"; exit 1; }
  awk -v head="== tilmak -$letter " 'index($0, "== tilmak -") == 1 { mine = index($0, head) == 1 }
    mine && /every check holds/ { found = 1 } END { exit !found }' "$work/stdout" ||
    { echo "no verified package for -$letter"; exit 1; }
  case $letter in E) name=EGA ;; V) name=VGA ;; C) name=CGA ;; esac
  [ -s "$work/out/$letter/${name}GRAPH.DEM" ] || { echo "no graphics file for -$letter"; exit 1; }
done
if grep -i "warning" "$work/stderr"; then
  echo "the example project gives the warnings above on standard error"
  exit 1
fi
echo "the example project ran for every adapter with no warning"
