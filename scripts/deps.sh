#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need (as root), or says how.
set -euo pipefail
packages=(cmake ninja-build g++ clang libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev
          binutils-mingw-w64-i686 libfltk1.3-dev xvfb x11-apps tmux libnewt-dev
          pkg-config libxft-dev libfontconfig-dev xauth xdotool fonts-liberation2 fonts-dejavu-core imagemagick
          g++-mingw-w64-i686-posix googletest fonts-wine wine wine64 wine32:i386)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
# The native build's tests run 32-bit Windows programs under Wine, which needs i386 packages.
needs_i386=0
if printf '%s\n' "${missing[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
  needs_i386=1
fi
if [ "$(id -u)" -eq 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  if [ "$needs_i386" = 1 ]; then
    dpkg --add-architecture i386
  fi
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
else
  echo "missing packages; run:" >&2
  if [ "$needs_i386" = 1 ]; then
    echo "  sudo dpkg --add-architecture i386 && sudo apt-get update" >&2
  fi
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
