#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need.
# Run as root it uses apt-get; otherwise it only reports what is missing.
set -eu

packages=(
  cmake g++ clang make pkg-config python3
  libgtest-dev libgmock-dev googletest libbenchmark-dev zlib1g-dev libdeflate-dev
  libsdl2-dev libpng-dev
  netpbm xvfb xdotool imagemagick x11-apps tmux groff-base
  libclang-rt-14-dev
  nasm dosbox gcc-multilib llvm
  bcc elks-libc
  strace
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing Debian packages (install them as root): ${missing[*]}" >&2
  # The build itself needs only the first group; go on and let CMake tell.
fi
