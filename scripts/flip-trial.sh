#!/usr/bin/env bash
# The damaged-package trial: COUNT copies of the demo package, each with one byte of its archive
# flipped (positions and bit patterns from SEED), each installed unattended on a fresh demo machine.
# A run must not crash or hang, and a run that ends with exit 0 must leave exactly the files of a
# clean installation. Prints one line per run that breaks this and the counts of the exit codes.
# Not part of ./test (a few minutes); tests/scenarios runs a short seeded sample of it.
# Usage: scripts/flip-trial.sh [COUNT] [SEED] [BUILD_DIR]   (defaults 300, 1, build)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
count=${1:-300}
seed=${2:-1}
build=$(realpath "${3:-build}")
bin=$build/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
answers=$work/answers.txt
cat > "$answers" <<'ANSWERS'
dialog 163 select 1014 "English"
dialog 163 click OK
dialog 129 click OK
dialog 129 click OK
dialog 159 set 1010 "Firma"
dialog 159 set 1011 "Benutzer"
dialog 159 click OK
dialog 129 click OK
ANSWERS

machine() {  # the demo machine: host product ACAD-1 and its core
  rm -rf "$1"
  "$bin/velmachine" init "$1" >/dev/null
  "$bin/velmachine" add-host "$1" --release R15.0 --id ACAD-1 --location 'C:\Program Files\AutoCAD 2000' \
    --product 'AutoCAD 2000' --language Deutsch --current >/dev/null
  "$bin/velmachine" add-core "$1" --release R15.0 --id ACAD-1 --location 'C:\Program Files\Velmorix' \
    --version '4 7 0' >/dev/null
}

install() {  # install PACKAGE on the fresh machine M; prints the exit code
  machine "$2"
  cp "$1" "$2/drive_c/setup.exe"
  local code=0
  (cd "$2/drive_c" && VELMORIX_MACHINE="$2" TEMP='C:\WINDOWS\TEMP' TZ=UTC VELMORIX_UI="script:$answers" \
     VELMORIX_TRANSCRIPT="$2/transcript.txt" timeout 60 ./setup.exe >/dev/null 2>&1) || code=$?
  echo "$code"
}

tree() {  # the installed files with their contents (the package and the uninstall script's date aside)
  (cd "$1/drive_c" && find . -path ./setup.exe -prune -o -type f ! -name '*.uns' -print0 | sort -z |
     xargs -0 -r md5sum)
}

package=$build/demo/demo-setup
size=$(stat -c %s "$package")
# The archive starts where the trailer's first 4 bytes say.
first=$(od -An -tu4 -j $((size - 6)) -N4 "$package" | tr -d ' ')
[ "$(install "$package" "$work/clean")" = 0 ] || { echo "flip-trial: the clean package does not install" >&2; exit 1; }
tree "$work/clean" > "$work/clean.txt"

RANDOM=$seed
declare -A codes
wrong=0
named=0
refused=0
for ((i = 1; i <= count; i++)); do
  offset=$(( first + ( (RANDOM << 15 | RANDOM) % (size - first) ) ))
  bits=$(( (RANDOM % 255) + 1 ))
  cp "$package" "$work/flipped.exe"
  byte=$(od -An -tu1 -j "$offset" -N1 "$work/flipped.exe" | tr -d ' ')
  printf "$(printf '\\%03o' $(( byte ^ bits )))" | dd of="$work/flipped.exe" bs=1 seek="$offset" conv=notrunc status=none
  code=$(install "$work/flipped.exe" "$work/m")
  codes[$code]=$(( ${codes[$code]:-0} + 1 ))
  # What the run said (an unattended run ends with 65 at the first box its answers do not expect).
  if grep -q 'package is damaged: its member' "$work/m/transcript.txt"; then named=$((named + 1))
  elif grep -q 'Archivierte Dateien\|archived files' "$work/m/transcript.txt"; then refused=$((refused + 1)); fi
  if [ "$code" -ge 124 ] && [ "$code" -ne 255 ]; then
    echo "run $i: offset $offset xor $bits: exit $code (a crash or a hang)"
    wrong=$((wrong + 1))
  elif [ "$code" = 0 ] && ! tree "$work/m" | cmp -s - "$work/clean.txt"; then
    echo "run $i: offset $offset xor $bits: exit 0 with files that differ from a clean installation"
    wrong=$((wrong + 1))
  fi
done
summary=""
for code in $(printf '%s\n' "${!codes[@]}" | sort -n); do summary+=" exit $code: ${codes[$code]};"; done
echo "flip-trial: $count runs (seed $seed):$summary the damaged member named: $named; the package's index refused: $refused; $wrong broke the rule"
[ "$wrong" = 0 ]
