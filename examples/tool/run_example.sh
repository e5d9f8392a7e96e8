#!/bin/sh
# Runs the example tool on a copy of the sample project and prints its
# message report: usage run_example.sh <tool> <sample folder>.
set -eu
tool=$1
sample=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$sample/sample.kpf" "$sample/sample.ksf" "$work/"
cd "$work"
"$tool" sample.kpf --rev=sample --set FAMILY=bogus -p --ipc_json
for report in $(find . -name '*.exm.rpt'); do
  echo "report ${report#./}:"
  cat "$report"
done
# A Tcl option runs a one-line script around the project.
echo 'package require ::korvane::kcu; kcu_report_framework -app_name fit_flow -prepare; kcu_report_framework -app_name fit_flow -commit -status; puts "Tcl option wrote [glob sample.fit_flow.rpt]"' > report.tcl
"$tool" sample.kpf --rev=sample -t report.tcl
