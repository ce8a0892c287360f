# Shared by scripts/fuzz-ci and scripts/fuzz: builds the harnesses of tests/fuzz with clang
# in a tree of their own and runs one of them over its seeds.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
fuzz_dir="$root/build/fuzz"

build_fuzzers() {
  cmake -S "$root" -B "$fuzz_dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=Debug \
    "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" -DPELARVINDE_UNITY_BUILD=ON -DPELARVINDE_FUZZ=ON \
    -DPELARVINDE_BUILD_TESTS=OFF -DPELARVINDE_BUILD_BENCH=OFF >/dev/null
  cmake --build "$fuzz_dir" --parallel "$jobs" --target fuzzers
}

export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"

fuzz_names() {
  local seeds
  for seeds in "$root"/tests/fuzz/corpus/*/; do basename "$seeds"; done
}

# run_fuzzer name work-dir libFuzzer-options...: new inputs go to the work folder, the
# seeds in the repository (the crash inputs found so far among them) stay as they are.
run_fuzzer() {
  local name=$1 work=$2
  shift 2
  mkdir -p "$work" "$fuzz_dir/crashes"
  "$fuzz_dir/fuzz/fuzz_$name" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
    "-artifact_prefix=$fuzz_dir/crashes/$name-" "$@" "$work" "$root/tests/fuzz/corpus/$name"
}
