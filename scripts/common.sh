# Shared by scripts/run, scripts/test, scripts/test-sanitized, the fuzzing scripts and scripts/bench.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

# The processor seconds, user and system, of the processes this shell has waited for (and
# of theirs): the fields after the program's name in /proc/PID/stat, in clock ticks.
clock_tick=$(getconf CLK_TCK)
children_cpu() {
  local fields
  read -r -a fields <<<"$(sed 's/^.*) //' "/proc/$$/stat")"
  echo "$((fields[13] / clock_tick)) $((fields[14] / clock_tick))"
}
# "N s (processor: U s user, S s system)" since the wall second and the children_cpu given.
took_since() { # start-seconds cpu-before
  local now
  now=$(children_cpu)
  local before=$2
  echo "$((SECONDS - $1)) s (processor: $(( ${now% *} - ${before% *} )) s user, $(( ${now#* } - ${before#* } )) s system)"
}

# Every tree builds its sources in the same batches: a source that builds only because a
# batch gives it what an earlier file included or opened would then fail in the build the
# suite never saw.
batch_options=(-DPELARVINDE_UNITY_BUILD=ON)
# What the test trees build with besides: line tables only for debug information (enough for
# stack traces), compressed, which makes a clean build far cheaper in time and disk.
ci_options=("${batch_options[@]}" -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DPELARVINDE_COMPRESS_DEBUG=ON)
# The optimisation of the Release build scripts/run ships (CMake's own for GCC); the plain
# suite runs in it, with line tables added, so a fault only the optimiser shows fails there.
release_cxx_flags="-O3 -DNDEBUG"

configure_and_build() { # build-dir build-type [extra cmake args]
  local dir=$1 type=$2
  shift 2
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
  cmake --build "$dir" --parallel "$jobs"
}

# The sanitized tree: the layers below the views, the few screen states their tests drive
# and the local service, built with clang under AddressSanitizer and UndefinedBehaviorSanitizer
# with the tests of those layers and the fuzzing harnesses, which link the same objects (the
# code the harnesses reach carries libFuzzer's coverage counters). Unoptimised: the build is
# most of the run's cost; at -O1 it took 40 % more processor time, which the faster suite
# won back only by a third.
sanitized_dir="$root/build/sanitize"
sanitized_areas=(foundation api auth data offline records l10n localservice location updates media)
configure_sanitized() {
  cmake -S "$root" -B "$sanitized_dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=Debug \
    "-DCMAKE_CXX_FLAGS_DEBUG=-O0 -g1" -DPELARVINDE_COMPRESS_DEBUG=ON "${batch_options[@]}" \
    -DPELARVINDE_SANITIZE=ON -DPELARVINDE_FUZZ=ON -DPELARVINDE_VIEWS=OFF -DPELARVINDE_BUILD_BENCH=OFF \
    "-DPELARVINDE_TEST_AREAS=$(IFS=';'; echo "${sanitized_areas[*]}")" >/dev/null
}
