# Shared by scripts/fuzz-ci and scripts/fuzz: builds the harnesses of tests/fuzz in the
# sanitized tree (from the objects its tests use; what the sanitized run built is not built
# again) and runs one of them over its seeds. Corpora and crash inputs live in build/fuzz.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
fuzz_dir="$root/build/fuzz"

build_fuzzers() {
  configure_sanitized
  cmake --build "$sanitized_dir" --parallel "$jobs" --target fuzzers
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
  "$sanitized_dir/fuzz/fuzz_$name" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
    "-artifact_prefix=$fuzz_dir/crashes/$name-" "$@" "$work" "$root/tests/fuzz/corpus/$name"
}
