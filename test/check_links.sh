#!/usr/bin/env bash
# Each deliverable's import table names exactly the deliverables it may link.
set -u
libdir=$1
declare -A want=(
  [partreconf]=""
  [hierdesign]="partreconf"
  [toolframe]="hierdesign toolfacade"
  [toolfacade]=""
  [fitreport]="hierdesign partreconf"
  [fitterenv]="fitreport hierdesign partreconf toolfacade toolframe"
  [assembler]="hierdesign partreconf toolfacade"
  [blockimport]="hierdesign"
)
all="partreconf hierdesign toolframe toolfacade fitreport fitterenv assembler blockimport"
fail=0
for lib in $all; do
  got=$(readelf -d "$libdir/lib$lib.so" | sed -n 's/.*Shared library: \[lib\([a-z]*\)\.so\]/\1/p' |
        while read -r n; do [[ " $all " == *" $n "* ]] && echo "$n"; done | sort | tr '\n' ' ' | sed 's/ $//')
  if [ "$got" != "${want[$lib]}" ]; then
    echo "lib$lib.so links [$got], expected [${want[$lib]}]"
    fail=1
  fi
done
[ $fail -eq 0 ] && echo "8 passed, 0 failed"
exit $fail
