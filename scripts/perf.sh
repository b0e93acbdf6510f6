#!/usr/bin/env bash
# Figures of whole installations: the demo module and a large generated package (2,000 files,
# 100 MB, 10,000 registry values), each installed unattended on a fresh machine: wall time, peak
# memory (/usr/bin/time -v) and the split between the phases (from the times at which the
# transcript's lines arrive), beside velpack extract of the same members. Not part of ./test.
# Usage: scripts/perf.sh [BUILD_DIR]   (default build; a Release build gives the figures of docs/performance.md)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$(realpath "${1:-build}")
bin=$build/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

machine() {  # a fresh machine with the host product and core the packages need
  "$bin/velmachine" init "$1" >/dev/null
  "$bin/velmachine" add-host "$1" --release R15.0 --id ACAD-1 --location 'C:\Program Files\AutoCAD 2000' \
    --product 'AutoCAD 2000' --language Deutsch --current >/dev/null
  "$bin/velmachine" add-core "$1" --release R15.0 --id ACAD-1 --location 'C:\Program Files\Velmorix' \
    --version '4 7 0' >/dev/null
}

# Installs package $2 on a fresh machine $1 with answers $3; prints wall time, peak memory and phases.
install() {
  local m=$1 package=$2 answers=$3
  machine "$m"
  cp "$package" "$m/drive_c/Setup.exe"
  mkfifo "$work/fifo"
  # The time each marking line of the transcript arrives (seconds since the start).
  ( start=$EPOCHREALTIME
    while IFS= read -r line; do
      case "$line" in
        "show 159 "*|"end 159 "*|"show 133 "*|"end 133 "*|"exit "*) echo "${EPOCHREALTIME} ${line%% rect=*}" ;;
      esac
    done < "$work/fifo" | awk -v s="$start" '{ $1 = sprintf("%8.3f", $1 - s); print }' > "$work/marks" ) &
  local reader=$!
  (cd "$m/drive_c" && VELMORIX_MACHINE="$m" TEMP='C:\WINDOWS\TEMP' VELMORIX_UI="script:$answers" \
     VELMORIX_TRANSCRIPT="$work/fifo" /usr/bin/time -v ./Setup.exe) 2> "$work/time" >/dev/null || true
  wait "$reader"
  rm -f "$work/fifo"
  grep -E 'Elapsed \(wall|Maximum resident|Exit status' "$work/time" | sed 's/^\t*/  /'
  echo "  transcript marks (seconds since start):"
  sed 's/^/    /' "$work/marks"
}

# velpack extract of every member named in the copy script $2 of package $1, one process each.
extract_all() {
  local package=$1 script=$2 out=$work/extract
  mkdir -p "$out"
  local names
  names=$(grep -v '^;' "$script" | sed -n 's/^.\([^=]*\)=.*/\1/p' | tr -d '\r')
  /usr/bin/time -f '  velpack extract of the same members: %e s wall, %M KB peak (largest process)' \
    bash -c 'for n in $0; do "$1/velpack" extract "$2" "$n" "$3/$n" || exit 1; done' "$names" "$bin" "$package" "$out"
  du -sh "$out" | sed 's/^/  extracted: /'
}

echo "== the demo module (build/demo/demo-setup)"
install "$work/demo" "$build/demo/demo-setup" "$root/scripts/perf-answers.txt"
extract_all "$build/demo/demo-setup" examples/demo-module/package/Copy.scr

echo "== a large package: 2,000 files, 100 MB, 10,000 registry values"
big=$work/big
mkdir -p "$big"
cp examples/demo-module/package/{lng.dat,Acad.ver,Core.ver,Welcome.ger,Copyright.ger,Finish.ger,banner.dat} "$big/"
printf 'Groszmodul\r\n1 0 0 Win32 R15.0\r\n$(DEST_REG)\\DEFAULT_SET\\BIGMOD\r\n' > "$big/Module.ver"
printf 'bigmod\\bigmod.uns\r\n; big module\r\n' > "$big/Uninstal.txt"
{ printf '0bigmod\r\n'; for d in $(seq -w 0 19); do printf '0bigmod\\d%s\r\n' "$d"; done; } > "$big/Dirs.scr"
printf '0$(DEST_REG)\\DEFAULT_SET\\BIGMOD\r\n' > "$big/RegTree.scr"
python3 - "$big" <<'EOF'
import os, random, sys
big = sys.argv[1]
random.seed(7)
words = [bytes(random.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(random.randint(2, 9))) for _ in range(4000)]
with open(os.path.join(big, "Copy.scr"), "wb") as copy:
    for i in range(2000):
        name = "f%04d.dat" % i
        # 50 KiB of text-like data: compresses about as a module's files do
        data = bytearray()
        while len(data) < 52428:
            data += random.choice(words) + (b"\r\n" if random.random() < 0.1 else b" ")
        with open(os.path.join(big, name), "wb") as f:
            f.write(data[:52428])
        copy.write(b"2%s=bigmod\\d%02d\\%s\r\n" % (name.encode(), i % 20, name.encode()))
with open(os.path.join(big, "Reg.scr"), "wb") as reg:
    for i in range(10000):
        reg.write(b"0$(DEST_REG)\\DEFAULT_SET\\BIGMOD=Value%05d;%d;%s\r\n" % (i, i, b"INT" if i % 2 else b"STR"))
EOF
cp "$bin/veluninstall" "$big/uninstall.exe"
/usr/bin/time -f '  velpack build: %e s wall, %M KB peak' \
  "$bin/velpack" build --stub "$bin/velsetup" --out "$work/big-setup" "$big"
ls -l "$work/big-setup" | awk '{ printf "  package: %d bytes\n", $5 }'
install "$work/bigm" "$work/big-setup" "$root/scripts/perf-answers.txt"
extract_all "$work/big-setup" "$big/Copy.scr"
