#!/bin/sh
# One small run of a benchmark, so that it cannot rot: it must exit 0 and
# print its ratio line. No time is asserted.
#   smoke.sh <program> <ratio-line regex> [arguments...]
# The run has a scratch folder of its own as working and temporary folder.
program=$1
line=$2
shift 2
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
TMPDIR=$work "$program" "$@" > "$work/out" 2>&1
rc=$?
cat "$work/out"
if [ $rc -ne 0 ]; then
  echo "smoke run: ${program##*/} exited with status $rc"
  exit 1
fi
if ! grep -Eq "$line" "$work/out"; then
  echo "smoke run: ${program##*/} printed no ratio line (/$line/)"
  exit 1
fi
echo "smoke run: ${program##*/} passed"
