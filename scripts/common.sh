# Shared by scripts/run and scripts/test.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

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
