#!/usr/bin/env bash
# Runs the scenario suite against the native build under Wine: every scenario of the Linux
# build's test_scenarios, with VELMORIX_SCENARIO_NATIVE naming the native build, each on its own
# prefix, several at a time. Prints one line per scenario and a count; exit code 1 when any failed.
#   scripts/native-scenarios.sh [LINUX_BUILD] [NATIVE_BUILD] [JOBS] [FILTER]
set -euo pipefail
cd "$(dirname "$0")/.."
linux=$(realpath "${1:-build}")
native=$(realpath "${2:-build-win32}")
jobs=${3:-$(nproc)}
filter=${4:-*}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$linux/bin/test_scenarios" --gtest_list_tests --gtest_filter="$filter" |
  awk '/^[^ ]/ {suite=$1} /^  / {print suite $1}' >"$out/list"
export VELMORIX_SCENARIO_NATIVE=$native out linux
xargs -P "$jobs" -I{} sh -c '
  name=$(echo "{}" | tr "/" "_")
  if "$linux/bin/test_scenarios" --gtest_filter="{}" >"$out/$name.log" 2>&1; then echo "passed  {}"; else echo "FAILED  {}"; fi
' <"$out/list" | sort -k2 | tee "$out/results"
failed=$(grep -c '^FAILED' "$out/results" || true)
echo "native scenarios: $(grep -c '^passed' "$out/results" || true) passed, $failed failed"
if [ "$failed" -gt 0 ]; then
  keep=${VELMORIX_NATIVE_LOGS:-$native/scenario-logs}
  rm -rf "$keep" && mkdir -p "$keep" && cp "$out"/*.log "$keep"/
  echo "logs of every scenario in $keep"
  exit 1
fi
