#!/bin/sh
# Runs one GoogleTest program for CTest and turns a skipped check into CTest's "skipped":
#   run-gtest.sh [--must-run] PROGRAM [ARGS...]
# Exit codes: the program's own when it fails; 77 (the test's SKIP_RETURN_CODE) when it passed
# but GTEST_SKIP()ped any test; 0 otherwise. With --must-run, a filter that selects no test at all
# is a failure (a renamed test must not drop out of the list of checks that may skip).
must_run=0
if [ "$1" = "--must-run" ]; then
    must_run=1
    shift
fi
out=$(mktemp "${TMPDIR:-/tmp}/qdj-gtest-XXXXXX") || exit 1
"$@" >"$out" 2>&1
rc=$?
cat "$out"
skipped=0
grep -q '^\[  SKIPPED \]' "$out" && skipped=1
none=0
grep -q '^\[==========\] 0 tests from 0 test suites ran' "$out" && none=1
rm -f "$out"
if [ $rc -ne 0 ]; then
    exit $rc
fi
if [ $must_run -eq 1 ] && [ $none -eq 1 ]; then
    echo "run-gtest: the filter selects no test" >&2
    exit 1
fi
if [ $skipped -eq 1 ]; then
    echo "run-gtest: some checks were skipped (see the SKIPPED lines above)"
    exit 77
fi
exit 0
