#!/usr/bin/env bash
# Builds a language library (a resource-only PE module) from a resource script with the program's ids:
#   scripts/make-language-library.sh RC_FILE OUT.lng [-I DIR ...]
# The script may include "resource.h" and "RcStyles.h" and use the program's
# page picture "page.bmp"; res/ and res/art/ are searched for them, then the
# directory of the script and the given directories.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
rc=${1:?usage: make-language-library.sh RC_FILE OUT.lng [-I DIR ...]}
out=${2:?usage: make-language-library.sh RC_FILE OUT.lng [-I DIR ...]}
shift 2
windres=${WINDRES:-i686-w64-mingw32-windres}
ld=${MINGW_LD:-i686-w64-mingw32-ld}
includes=(-I "$(dirname "$rc")" -I "$here/res" -I "$here/res/art")
while [ $# -gt 0 ]; do
  case "$1" in
    -I) includes+=(-I "${2:?-I needs a directory}"); shift 2 ;;
    *) echo "make-language-library.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
obj="$(mktemp "${TMPDIR:-/tmp}/lng.XXXXXX.o")"
trap 'rm -f "$obj"' EXIT
# windres runs the host's C preprocessor; -xc makes it treat the script as C.
"$windres" --preprocessor=cpp --preprocessor-arg=-E --preprocessor-arg=-xc --preprocessor-arg=-DRC_INVOKED \
  "${includes[@]}" -i "$rc" -O coff -o "$obj"
# A DLL without code: no entry point, symbols stripped.
"$ld" --dll -e 0 -s -o "$out" "$obj"
