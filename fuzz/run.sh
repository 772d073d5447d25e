#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer into build-fuzz/ (or
# $FUZZ_BUILD_DIR) and runs each for SECONDS (default 60), keeping each
# target's corpus between runs; the committed seeds in fuzz/corpus/<name>/
# are read too. Inputs that crashed a target are kept as
# build-fuzz/artifacts/<target>-crash-*. The last line is "fuzz-crashes: N",
# the number of targets that failed. A target with a fuzz/<name>.dict gets
# it as its dictionary. With FILTER only the targets whose name holds it are
# built and run. Usage: fuzz/run.sh [SECONDS] [FILTER]
set -euo pipefail
. "$(dirname "$0")/../scripts/common.sh"
SECONDS_EACH=${1:-60}
FILTER=${2:-}
FUZZ_DIR=${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}

if ! command -v clang++ >/dev/null; then
  "${SUDO[@]}" apt-get update -q
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends clang libclang-rt-dev
fi
"$ROOT/scripts/install-deps.sh"
cmake -S "$ROOT" -B "$FUZZ_DIR" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVIK_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
if [ -z "$FILTER" ]; then
  build_targets=(fuzz)
else
  build_targets=()
  for source in "$ROOT"/fuzz/*.cpp; do
    name=$(basename "$source" .cpp)
    if [[ $name == *"$FILTER"* ]]; then build_targets+=("fuzz_$name"); fi
  done
  [ ${#build_targets[@]} -gt 0 ] || { echo "no fuzz target matches \"$FILTER\"" >&2; exit 2; }
fi
cmake --build "$FUZZ_DIR" -j"$(nproc)" --target "${build_targets[@]}"

mkdir -p "$FUZZ_DIR/artifacts"
crashes=0
for target in "$FUZZ_DIR"/fuzz/fuzz_*; do
  [ -f "$target" ] && [ -x "$target" ] || continue
  name=$(basename "$target")
  [[ $name == *"$FILTER"* ]] || continue
  dict=()
  if [ -f "$ROOT/fuzz/${name#fuzz_}.dict" ]; then dict=(-dict="$ROOT/fuzz/${name#fuzz_}.dict"); fi
  corpus="$FUZZ_DIR/corpus/$name"
  mkdir -p "$corpus"
  echo "== $name for ${SECONDS_EACH}s"
  if ! ASAN_OPTIONS=new_delete_type_mismatch=0 QT_QPA_PLATFORM=offscreen \
      "$target" "${dict[@]}" -max_total_time="$SECONDS_EACH" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
      -artifact_prefix="$FUZZ_DIR/artifacts/$name-" "$corpus" "$ROOT/fuzz/corpus/${name#fuzz_}" >"$FUZZ_DIR/$name.log" 2>&1; then
    crashes=$((crashes + 1))
    echo "$name failed; its log: $FUZZ_DIR/$name.log"
    grep -m5 -E "ERROR|property broken|SUMMARY" "$FUZZ_DIR/$name.log" || true
  fi
  grep -E "stat::number_of_executed_units" "$FUZZ_DIR/$name.log" || true
done
echo "fuzz-crashes: $crashes"
