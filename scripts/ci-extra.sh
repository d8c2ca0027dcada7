#!/usr/bin/env bash
# Extra CI step: the file-opening fuzzer for 50 seconds, then the tape, disk,
# snapshot and CRT loaders for 40 each, every one from its kept corpus (or
# its seeds), and the single-game container for 30.
# A crash, a sanitizer report or a rejected file that changed the machine
# ends the fuzzer with a non-zero status, and so this script and CI.
set -euo pipefail
cd "$(dirname "$0")/.."
# The fuzzers need neither GTK nor GLib: the build without them is asked for
# explicitly, as a default configuration stops where GTK is missing.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVYN_FUZZ=ON -DVYN_TESTS=OFF -DVYN_BENCH=OFF -DVYN_GTK=OFF
cmake --build build-fuzz --target open_file_fuzz
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# New inputs go to the scratch folder; the kept corpus is only read.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  build-fuzz/fuzz/open_file_fuzz -max_total_time=50 -max_len=70000 -timeout=10 \
  -rss_limit_mb=4096 -artifact_prefix=build-fuzz/ "$work" fuzz/corpus
echo "fuzzer: no crash in 50 s"
# TAP files into the datasette: tape_insert, then play, record and save.
cmake --build build-fuzz --target tape_fuzz
mkdir -p "$work/tape"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  build-fuzz/fuzz/tape_fuzz -max_total_time=40 -max_len=70000 -timeout=10 \
  -rss_limit_mb=4096 -artifact_prefix=build-fuzz/ "$work/tape" fuzz/corpus/tape_fuzz
echo "tape fuzzer: no crash in 40 s"
# Disk images into drive 8: G64, P64, D64 and D81, then reads, a save and
# every export.
cmake --build build-fuzz --target disk_fuzz
mkdir -p "$work/disk"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  build-fuzz/fuzz/disk_fuzz -max_total_time=40 -max_len=70000 -timeout=10 \
  -rss_limit_mb=4096 -artifact_prefix=build-fuzz/ "$work/disk" fuzz/corpus/disk_fuzz
echo "disk fuzzer: no crash in 40 s"
# Snapshots: seeded with real snapshots of this build, written by the target.
cmake --build build-fuzz --target snapshot_fuzz
mkdir -p "$work/snapshot"
VYN_FUZZ_SEED_DIR="$work/snapshot" ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  build-fuzz/fuzz/snapshot_fuzz -max_total_time=40 -max_len=400000 -timeout=20 \
  -rss_limit_mb=4096 -artifact_prefix=build-fuzz/ "$work/snapshot"
echo "snapshot fuzzer: no crash in 40 s"
# The CRT loader, from its own corpus of small cartridge images.
cmake --build build-fuzz --target crt_fuzz
mkdir -p "$work/crt"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  build-fuzz/fuzz/crt_fuzz -max_total_time=40 -max_len=40000 -timeout=10 \
  -rss_limit_mb=4096 -artifact_prefix=build-fuzz/crt- "$work/crt" fuzz/corpus/crt_fuzz
echo "crt fuzzer: no crash in 40 s"
# Single-game copies: the trailer, the chunk list and the sealed game, seeded
# with real copies of this build written by the target.
cmake --build build-fuzz --target game_container_fuzz
mkdir -p "$work/game" "$work/game-seeds"
VYN_FUZZ_SEED_DIR="$work/game-seeds" ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  build-fuzz/fuzz/game_container_fuzz -max_total_time=30 -max_len=70000 -timeout=10 \
  -rss_limit_mb=4096 -artifact_prefix=build-fuzz/game- "$work/game" "$work/game-seeds"
echo "single-game fuzzer: no crash in 30 s"
