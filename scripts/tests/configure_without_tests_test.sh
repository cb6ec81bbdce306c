#!/usr/bin/env bash
# A configure with the tests off, on a machine without GoogleTest and Google Benchmark (both are
# switched off for CMake's package search here): it must succeed, make every program, and make no
# test. Only configures; building the programs is what any build does already.
#   configure_without_tests_test.sh <source folder> <cmake> <ctest> <ninja>
set -euo pipefail
source_dir=$1 cmake=$2 ctest=$3 ninja=$4
build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT

if ! "$cmake" -S "$source_dir" -B "$build" -G Ninja -DCMAKE_MAKE_PROGRAM="$ninja" -DBUILD_TESTING=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
    >"$build/configure.log" 2>&1; then
    cat "$build/configure.log"
    echo "configure without the test libraries failed" >&2
    exit 1
fi

targets=$("$ninja" -C "$build" -t targets all | cut -d: -f1)
status=0
for program in lib/tolvane/Tolvane.app/Tolvane lib/tolvane/Mail.app/tolvane-mail \
    lib/tolvane/Tolvane.app/PlugIns/TolvaneExtension.appex/TolvaneExtension.so; do
    if ! grep -qx "$program" <<<"$targets"; then
        echo "the program $program is not built with the tests off" >&2
        status=1
    fi
done
# No test binary, test module or benchmark (the sanitizer build's umbrella target stays, empty).
if tests=$(grep -E '(_tests?|gtest|gmock|_bench|Testing\.so)$' <<<"$targets" \
    | grep -vx tolvane_engine_tests); then
    echo "with the tests off these are still built:" >&2
    echo "$tests" >&2
    status=1
fi
if ! "$ctest" --test-dir "$build" -N | grep -qx 'Total Tests: 0'; then
    echo "with the tests off CTest still lists tests" >&2
    status=1
fi
exit $status
