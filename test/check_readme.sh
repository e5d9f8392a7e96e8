#!/usr/bin/env bash
# The README and the READMEs it links name only what exists: its commands are
# executable scripts, every path it names is in the tree (or is a build or
# project folder made at run time), every source file a subsystem README
# names is in that subsystem, every benchmark is in the top README's table,
# and every file the demo is said to write is named by the demo's sources.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root" || exit 1
fail=0
bad() { echo "$1: $2"; fail=1; }

# Folders that exist only once something has run; files the build writes are
# named by the CMake files.
generated='^(build|build-sanitize|build-tsan|build-fuzz|kdb|\.temp)(/|$)'

tokens() { grep -o '`[^`]*`' "$1" | tr -d '`' | sort -u; }

check_readme() {
  local readme=$1 dir
  dir=$(dirname "$readme")
  [ -f "$readme" ] || { bad README.md "links the missing $readme"; return; }
  while read -r link; do
    [[ "$link" == http* ]] && continue
    [ -e "$dir/$link" ] || bad "$readme" "links the missing $link"
  done < <(grep -o '\]([^)]*)' "$readme" | sed 's/^](//; s/)$//')
  while read -r cmd; do
    [ -x "$cmd" ] || bad "$readme" "names the command $cmd, which is not an executable script"
  done < <(sed -n 's/^    \(scripts\/[a-z-]*\).*/\1/p' "$readme")
  while read -r t; do
    t=${t%%[,;:.]}
    t=${t%% *}
    case "$t" in
      *'<'*|*'>'*|*'{'*|*'|'*|::*|-*|*'$'*) continue ;;
    esac
    if [[ "$t" == */* ]]; then
      [[ "$t" =~ $generated ]] && continue
      [[ "$t" == /* || "$t" == *://* ]] && continue
      compgen -G "$t" > /dev/null || compgen -G "$dir/$t" > /dev/null ||
        bad "$readme" "names the path $t, which does not exist"
    elif [[ "$t" =~ ^[A-Za-z0-9_.-]+\.(cpp|h|def|proto|tcl|cmake|xsd|sh|supp)$ ]] || [[ "$t" == *'*'* && "$t" == *.* ]]; then
      [ -n "$(find "$dir" -name "$t" -print -quit)" ] ||
        [ -n "$(find comp platform h testsupport examples bench fuzz cmake test -name "$t" -print -quit)" ] ||
        grep -rqF --include=CMakeLists.txt --include='*.cmake' -- "$t" . ||
        bad "$readme" "names the file $t, which is nowhere in the tree"
    fi
  done < <(tokens "$readme")
}

check_readme README.md
while read -r link; do
  [[ "$link" == */README.md ]] && check_readme "$link"
done < <(grep -o '\]([^)]*README.md)' README.md | sed 's/^](//; s/)$//' | sort -u)
[ -f examples/README.md ] && check_readme examples/README.md

for b in bench/*_bench.cpp; do
  n=$(basename "$b" .cpp)
  grep -q "\`$n\`" bench/README.md || bad bench/README.md "lists no benchmark $n"
done

# Files the demo writes, named in "What the demo shows", come from its sources.
while read -r f; do
  grep -rqF -- "$f" examples comp/fit2 comp/asm comp/kcu platform testsupport ||
    bad README.md "says the demo writes $f, which no source names"
done < <(sed -n '/^## What the demo shows/,/^## /p' README.md | grep -o '`[^`/ ]*\.[a-z]*`' | tr -d '`' | sort -u)

[ $fail -eq 0 ] && echo "README check passed"
exit $fail
