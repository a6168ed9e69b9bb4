#!/bin/sh
# Builds Marbelune and runs every test twice: the release build (warnings as errors,
# window tests included), then the core suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer (the "asan" preset, in build-asan/).
# Usage: sh scripts/tester.sh
set -eu

racine=$(cd "$(dirname "$0")/.." && pwd)
cd "$racine"

sh scripts/construire.sh -DMARBELUNE_WERROR=ON
ctest --test-dir build -j2 --output-on-failure

cmake --preset asan >/dev/null
cmake --build --preset asan -j2
# LeakSanitizer stops the world with ptrace; some containers forbid it, and then
# every test would fail at exit. The other checks still run there.
if ! build-asan/bin/marbelune-cli --version >/dev/null 2>build-asan/sonde.txt; then
  if grep -q "LeakSanitizer has encountered a fatal error" build-asan/sonde.txt; then
    echo "LeakSanitizer indisponible ici : fuites non recherchées" >&2
    LSAN_OPTIONS=detect_leaks=0
    export LSAN_OPTIONS
  else
    cat build-asan/sonde.txt >&2
    exit 1
  fi
fi
ctest --preset asan -j2
