#!/usr/bin/env bash
# Builds the engine's libFuzzer targets with clang and runs each for a bounded time. The file
# readers start from the seeds in engine/fuzz/corpus/<target>/ and from the real-world sets in
# ../shared/corpora (or $TARVEL_CORPORA), which are read where they are and never copied here;
# what the fuzzer finds new is kept in build/fuzz/corpus/.
#   scripts/fuzz.sh              zip, mime, ics, signature and bridge, FUZZ_SECONDS (default 60) each
#   scripts/fuzz.sh zip mime     only these
# A crash stops the run with its input saved as build/fuzz/crash-<target>-*.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
targets=("$@")
((${#targets[@]})) || targets=(zip mime ics signature bridge)

# clang with its fuzzing runtime, installed the way scripts/deps.sh installs packages.
# shellcheck source=lib/packages.sh
source scripts/lib/packages.sh
ensure_packages clang libclang-rt-dev zlib1g-dev ninja-build cmake nlohmann-json3-dev

dir=build/fuzz
if [ ! -f "$dir/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S engine -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARVEL_BUILD_FUZZ=ON -DTARVEL_BUILD_TESTS=OFF >/dev/null
fi
programs=()
for t in "${targets[@]}"; do programs+=("tarvel_${t}_fuzz"); done
cmake --build "$dir" -j"${JOBS:-$(nproc)}" --target "${programs[@]}"

corpora=${TARVEL_CORPORA:-../shared/corpora}
[ -d "$corpora" ] || echo "[fuzz] no corpora at $corpora: starting from the repository's seeds only"

summary=()
for t in "${targets[@]}"; do
  case $t in
    zip) sets=(zip-go office-docx office-pptx office-xlsx-ods office-odf) ;;
    mime) sets=(mime-cpython mime-mime4j mime-flanker mime-rfc-examples mime-go) ;;
    ics) sets=(ics-icalendar ics-libical) ;;
    signature) sets=(html-parsing-html5lib html-benign-email html-sanitizer-dompurify) ;;
    *) sets=() ;;
  esac
  seeds=()
  [ -d "engine/fuzz/corpus/$t" ] && seeds+=("engine/fuzz/corpus/$t")
  for s in "${sets[@]}"; do
    [ -d "$corpora/$s" ] && seeds+=("$corpora/$s")
  done
  mkdir -p "$dir/corpus/$t"
  echo "[fuzz] $t: ${seconds}s"
  # The first folder receives what the fuzzer finds; the seed folders are only read.
  if ! "$dir/tarvel_${t}_fuzz" "$dir/corpus/$t" "${seeds[@]}" -max_total_time="$seconds" \
      -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$dir/crash-$t-" >"$dir/$t.log" 2>&1; then
    tail -40 "$dir/$t.log"
    echo "[fuzz] $t FAILED: see $dir/$t.log and $dir/crash-$t-*"
    exit 1
  fi
  runs=$(awk '/stat::number_of_executed_units/ {print $2}' "$dir/$t.log")
  rate=$(awk '/stat::average_exec_per_sec/ {print $2}' "$dir/$t.log")
  summary+=("$t: $runs runs, $rate exec/s, no crash")
done
printf '[fuzz] %s\n' "${summary[@]}"
