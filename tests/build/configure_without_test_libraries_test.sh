#!/usr/bin/env bash
# A plain configure where GoogleTest and Google Benchmark cannot be found (CMake told to act as if
# they were missing): it succeeds with one message, makes the four programs and no test; asking
# for the tests with ON fails instead.
# Usage: configure_without_test_libraries_test.sh CMAKE SOURCE_DIR WORK_DIR
set -euo pipefail
cmake="$1"
source_dir="$2"
work="$3"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
without=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=TRUE -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=TRUE)

rm -rf "$work"
"$cmake" -S "$source_dir" -B "$work/plain" "${without[@]}" >"$work.log" 2>&1 ||
  fail "the plain configure failed: $(cat "$work.log")"
[[ "$(grep -c "Skipping" "$work.log")" == 1 ]] || fail "not one message: $(cat "$work.log")"
grep -q "Skipping the tests (no GTest) and the benchmarks (no benchmark)" "$work.log" ||
  fail "the message does not say what is skipped: $(grep Skipping "$work.log")"
targets="$("$cmake" --build "$work/plain" --target help)"
for program in pelvano pelvano-setup fli2png fli2gif; do
  grep -qx "\.\.\. $program" <<<"$targets" || fail "no target for $program"
done
if grep -rqs add_test "$work/plain" --include=CTestTestfile.cmake; then
  fail "tests were added without GoogleTest"
fi

if "$cmake" -S "$source_dir" -B "$work/asked" "${without[@]}" -DPELVANO_TESTS=ON >"$work.log" 2>&1; then
  fail "PELVANO_TESTS=ON configured without GoogleTest"
fi
rm -rf "$work"
echo passed
