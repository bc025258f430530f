#!/usr/bin/env bash
# Builds cutpart and sewpart for other Debian architectures with Debian's cross compilers and
# tests them under qemu-user, one target after the other:
#   1. the unit tests, cross-built, run through the emulator (ctest in build-arch-TARGET);
#   2. the command-line suite of a native build against the cross-built programs, each started
#      through the emulator (PARTSET_TEST_LAUNCHER), once, with the in-kernel copy: whole on a
#      32-bit and a big-endian target (i386, s390x), where the part files' bytes and the sizes'
#      arithmetic differ most from the host; on the others its round trips, worked examples,
#      checksum lists, recovery files, damaged sets and sets past 99 parts;
#   3. the huge-file case of the native suite (label huge) against the same programs: a sparse
#      source of 3 GiB split at -filesize 32767 into 97 parts of the exact sizes, with the exact
#      summary, and joined back identical; on the 32-bit targets the other huge tests too (4.5
#      GiB refused; two hand-made parts of 2.5 GiB, a set that would rebuild 5 GiB, refused by
#      part 01's size). The data move by the in-kernel copy,
#      which the emulator passes to the host kernel, so they cost about what they cost natively.
#
#   bash tests/arch/run.sh                 all targets: i386 armhf arm64 s390x ppc64el
#   bash tests/arch/run.sh i386 armhf      only these
#
# Needs (Debian 12): qemu-user (or qemu-user-static) and, per target, g++-i686-linux-gnu,
# g++-arm-linux-gnueabihf, g++-aarch64-linux-gnu, g++-s390x-linux-gnu,
# g++-powerpc64le-linux-gnu; plus what the native build needs (cmake, make, g++, libgtest-dev,
# libssl-dev). Installs nothing; it unpacks each target's libssl-dev (Debian multiarch: the
# architecture is added to dpkg's list when missing, and the package downloaded with apt-get)
# into the target's build directory, for its libcrypto.
#
# Settings (environment variables):
#   PARTSET_ARCH_HOST_BUILD   the native build of the command-line tests (default: build-arch-host)
#   PARTSET_ARCH_HUGE         targets that run the 3 GiB case (default: all that run)
#   PARTSET_ARCH_HUGE_ALL     targets that run every huge test (default: i386 armhf)
#   PARTSET_ARCH_CLI_ALL      targets that run the whole command-line suite (default: i386 s390x;
#                             "all" for every target)
#   PARTSET_ARCH_JOBS         parallel build and test jobs (default: 2)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"

all_targets=(i386 armhf arm64 s390x ppc64el)
host_build=$root/${PARTSET_ARCH_HOST_BUILD:-build-arch-host}
jobs=${PARTSET_ARCH_JOBS:-2}

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=("${all_targets[@]}")
fi
huge_targets=" ${PARTSET_ARCH_HUGE-${targets[*]}} "
all_huge_targets=" ${PARTSET_ARCH_HUGE_ALL-i386 armhf} "
all_cli_targets=" ${PARTSET_ARCH_CLI_ALL-i386 s390x} "
[ "$all_cli_targets" = " all " ] && all_cli_targets=" ${targets[*]} "
# The command-line cases that the other targets run: the files' bytes and the sets' arithmetic.
cli_sample='^(Cases/RoundTrip|CutpartWorkedExample|Cases/CutpartNaming|ChecksumList|CheckedJoin|RecoveryFiles|Cases/DamagedSet|SewpartJoin|SewpartInfo|ManyParts|BigSet)\.'

for target in "${targets[@]}"; do
  if [ ! -f "$root/cmake/linux-$target.cmake" ]; then
    echo "run.sh: unknown target $target (known: ${all_targets[*]})" >&2
    exit 2
  fi
done

step() { printf '\n=== %s (at %ds)\n' "$*" "$SECONDS"; }

# Runs ctest with the given arguments, shows its output, and adds how many of its tests passed,
# failed and were skipped to the target's tally. Returns ctest's status; a run of no test fails.
tally=""
counted_ctest() {
  local what=$1 log status=0 line skipped
  shift
  log=$(mktemp "${TMPDIR:-/tmp}/partset-arch-ctest-XXXXXX")
  ctest "$@" 2>&1 | tee "$log" || status=$?
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  skipped=$(grep -c ' (Skipped)$' "$log" || true)
  rm -f "$log"
  if [ -n "$line" ]; then
    local failed total
    failed=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$line")
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
    tally+=" $what $((total - failed - skipped)) passed, $failed failed, $skipped skipped;"
  else
    tally+=" $what: no test ran;"
    status=1
  fi
  return "$status"
}

# Unpacks Debian's libssl-dev for the target architecture (target names are Debian's) into a
# directory, unless it is there already. Unpacked, not installed: an installed one must have the
# very version of the host's libssl-dev, which the archive does not carry for every
# architecture at every moment.
unpack_target_libssl() {
  local target=$1 directory=$2
  [ -f "$directory/done" ] && return
  if ! dpkg --print-foreign-architectures | grep -qx "$target"; then
    dpkg --add-architecture "$target"
    apt-get update -qq
  fi
  rm -rf "$directory"
  mkdir -p "$directory"
  (cd "$directory" && apt-get download -qq -o APT::Sandbox::User=root "libssl-dev:$target")
  dpkg-deb -x "$directory"/libssl-dev_*.deb "$directory"
  touch "$directory/done"
}

step "Native build of the command-line tests"
cmake -S "$root" -B "$host_build" >/dev/null
cmake --build "$host_build" -j "$jobs" --target cli_tests huge_tests

failed_targets=()
summary=()
for target in "${targets[@]}"; do
  started=$SECONDS
  tally=""
  ok=1
  build=$root/build-arch-$target
  triplet=$(sed -n 's/^set(PARTSET_CROSS_TRIPLET \(.*\))$/\1/p' "$root/cmake/linux-$target.cmake")

  step "$target: cross-building with $triplet-g++"
  unpack_target_libssl "$target" "$build/libssl-dev"
  cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/linux-$target.cmake" \
    -DPARTSET_CROSS_OPENSSL_ROOT="$build/libssl-dev" >/dev/null
  cmake --build "$build" -j "$jobs"
  qemu=$(sed -n 's/^PARTSET_QEMU:FILEPATH=//p' "$build/CMakeCache.txt")
  if [ -z "$qemu" ] || [ ! -x "$qemu" ]; then
    echo "run.sh: no emulator for $target; install qemu-user" >&2
    exit 2
  fi

  step "$target: unit tests under $(basename "$qemu")"
  counted_ctest unit --test-dir "$build" -L unit --output-on-failure -j "$jobs" || ok=0

  # The launcher's words go before each program; a native program in its place would not run
  # under this emulator, so a harness that ignored these settings would fail, not pass.
  # The target's loader and C library both come from the cross tree (see linux-cross.cmake).
  export PARTSET_TEST_LAUNCHER="$qemu -L /usr/$triplet -E LD_LIBRARY_PATH=/usr/$triplet/lib"
  export PARTSET_TEST_CUTPART=$build/bin/cutpart
  export PARTSET_TEST_SEWPART=$build/bin/sewpart

  step "$target: command-line tests against the $target programs"
  # Once, with the in-kernel copy: the loop_only copies run the same cases through the buffer
  # loop, which the unit tests and the native run already cover. The set of 32767 parts
  # (largest_set) runs natively only: through the emulator it would cost minutes per target.
  cli_only=()
  if [[ $all_cli_targets != *" $target "* ]]; then
    cli_only=(-R "$cli_sample")
    echo "(a sample of the suite: $cli_sample)"
  fi
  counted_ctest cli --test-dir "$host_build" -L cli -E '^(loop_only\.|largest_set$)' \
    "${cli_only[@]}" --output-on-failure -j "$jobs" || ok=0

  if [[ $all_huge_targets == *" $target "* ]]; then
    step "$target: huge files (3 GiB split into 97 parts and joined back; 4.5 GiB; 5 GiB)"
    counted_ctest huge --test-dir "$host_build" -L huge --output-on-failure || ok=0
  elif [[ $huge_targets == *" $target "* ]]; then
    step "$target: huge file (3 GiB split into 97 parts and joined back)"
    counted_ctest huge --test-dir "$host_build" -L huge -R '^HugeFile\.ThreeGiB' \
      --output-on-failure || ok=0
  fi
  unset PARTSET_TEST_LAUNCHER PARTSET_TEST_CUTPART PARTSET_TEST_SEWPART

  result=passed
  if [ "$ok" -ne 1 ]; then
    result=FAILED
    failed_targets+=("$target")
  fi
  summary+=("$target: $result in $((SECONDS - started)) s;$tally")
done

step "Done"
printf '  %s\n' "${summary[@]}"
if [ ${#failed_targets[@]} -gt 0 ]; then
  echo "run.sh: FAILED on ${failed_targets[*]}" >&2
  exit 1
fi
