#!/usr/bin/env bash
# The C loader of loader/, as it stands, built by a genuine 16-bit compiler (bcc -Md -ansi, a
# DOS .COM with 16-bit int and no prototypes) with tests/loader/tlkbcc.c, run
# under DOSBox on a package: every chunk's listing, kind, tiles, table entry
# and expanded bytes as tilmak-unpack reads them. Either the example project built with the
# options given (package.sh, LOADER_PROJECT too), or with --recorded every
# package of tests/regression, one of which must pass 64 KB. Status 77: no
# bcc (with its C library) or no DOSBox.
# Usage: bcc.sh BUILDDIR SOURCEDIR LETTER [tilmak options...] | bcc.sh --recorded BUILDDIR SOURCEDIR
set -u
recorded=0
[ "$1" = --recorded ] && { recorded=1; shift; }
build=$1 src=$2
shift 2
for tool in bcc dosbox; do
  command -v $tool >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/c" "$work/home"
if ! bcc -Md -ansi -I"$src/loader" -o "$work/c/TLKBCC.COM" "$src/tests/loader/tlkbcc.c" "$src/loader/tlkload.c" \
    >"$work/bcc.log" 2>&1; then
  # Without the 16-bit C library (elks-libc) bcc finds no stdio.h.
  if grep -q "Cannot open include file" "$work/bcc.log"; then
    cat "$work/bcc.log"
    echo "bcc has no C library (elks-libc): skipped"
    exit 77
  fi
  cat "$work/bcc.log"
  echo "FAIL: bcc cannot build the loader"
  exit 1
fi
if [ -s "$work/bcc.log" ]; then
  cat "$work/bcc.log"
  echo "FAIL: bcc warns about the loader"
  exit 1
fi

# One package under DOS: status 0 when every chunk is as tilmak-unpack reads it.
check_package() {
  local dir=$1 letter=$2 ext=$3 drive=$work/c graph head
  graph=$(cd "$dir" && ls | grep -E "^${letter}GAGRAPH\.${ext}\$")
  head=$(cd "$dir" && ls | grep -E "^${letter}GAHEAD\.${ext:0:$((12 - 8))}\$" | head -1)
  rm -f "$drive"/*.TLK "$drive"/*.TXT "$drive/OUT.BIN"
  "$build/tilmak-unpack" chunks "$dir" -"$letter" "$ext" --data "$work/want.bin" >"$work/want.txt" &&
    python3 "$src/tests/loader/shapes.py" "$build/tilmak-unpack" "$dir" "$letter" "$ext" "$work/wantshapes.txt" ||
    { echo "FAIL: tilmak-unpack cannot read $dir"; return 1; }
  # DOS takes three letters of an extension: the package goes in as .TLK.
  cp "$dir/$graph" "$drive/${letter}GAGRAPH.TLK"
  cp "$dir/$head" "$drive/${letter}GAHEAD.TLK"
  cp "$dir/${letter}GADICT.$ext" "$drive/${letter}GADICT.TLK"
  cp "$dir/GFXINFO${letter}.$ext" "$drive/GFXINFO${letter}.TLK"
  cat >"$work/dosbox.conf" <<EOF
[sdl]
output=surface
[dosbox]
memsize=16
[cpu]
core=auto
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
tandy=off
[midi]
mpu401=none
[autoexec]
mount c "$drive"
c:
TLKBCC.COM $letter TLK > RESULT.TXT
exit
EOF
  HOME=$work/home SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 240 dosbox -conf "$work/dosbox.conf" \
    </dev/null >"$work/dosbox.log" 2>&1
  local result
  result=$(tr -d '\r' <"$drive/RESULT.TXT" 2>/dev/null)
  echo "$result"
  if ! grep -q "chunks listed" <<<"$result"; then
    cat "$work/dosbox.log"
    echo "FAIL: the DOS program did not finish on $dir"
    return 1
  fi
  grep -q " 0 failed" <<<"$result" || { echo "FAIL: chunks failed under DOS on $dir"; return 1; }
  tr -d '\r' <"$drive/LIST.TXT" >"$work/got.txt"
  if ! diff "$work/want.txt" "$work/got.txt" >"$work/diff.txt"; then
    head -20 "$work/diff.txt"
    echo "FAIL: the listing under DOS differs from tilmak-unpack's on $dir (< tilmak-unpack, > DOS)"
    return 1
  fi
  tr -d '\r' <"$drive/SHAPES.TXT" >"$work/gotshapes.txt"
  if ! diff "$work/wantshapes.txt" "$work/gotshapes.txt" >"$work/diff.txt"; then
    head -20 "$work/diff.txt"
    echo "FAIL: kinds, tiles or table entries under DOS differ from tilmak-unpack's on $dir (< tilmak-unpack, > DOS)"
    return 1
  fi
  if ! cmp "$work/want.bin" "$drive/OUT.BIN"; then
    echo "FAIL: the expanded bytes under DOS differ from tilmak-unpack's on $dir"
    return 1
  fi
  echo "$(stat -c %s "$dir/$graph")-byte $graph: $(wc -l <"$work/want.txt") chunks as tilmak-unpack reads them"
}

if [ $recorded = 0 ]; then
  letter=$1
  shift
  bash "$src/tests/loader/package.sh" "$work/pkg" "$letter" "$build" "$src" "$@" || exit 1
  check_package "$work/pkg" "$letter" DEM
  exit
fi
status=0 count=0 large=0
for out in "$src"/tests/regression/*/*/out; do
  graph=$(cd "$out" && ls | grep -E '^[CEV]GAGRAPH\.' | head -1)
  [ -n "$graph" ] || continue
  count=$((count + 1))
  [ "$(stat -c %s "$out/$graph")" -gt 65536 ] && large=$((large + 1))
  echo "== ${out#"$src"/}"
  check_package "$out" "${graph:0:1}" "${graph#*.}" || status=1
done
[ $count -gt 0 ] || { echo "FAIL: no recorded packages in $src/tests/regression"; exit 1; }
[ $large -gt 0 ] || { echo "FAIL: no recorded graphics file passes 64 KB"; exit 1; }
exit $status
