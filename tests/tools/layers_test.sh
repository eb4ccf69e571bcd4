#!/usr/bin/env bash
# tools/layers on small trees of its own: a tree that keeps to its table passes, and each way of
# leaving the table fails with a line that names the fault.
set -uo pipefail
layers="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A tree of three rooms: top includes low, low includes nothing.
make_tree() {
    rm -rf "$work/src" && mkdir -p "$work/src/top" "$work/src/low" "$work/src/low/deep"
    printf '#include "low/low.h"\n#include <cstdint>\n' >"$work/src/top/top.cpp"
    printf '#pragma once\n#include <cstddef>\n' >"$work/src/low/low.h"
    printf '#include <unistd.h>\n#include "low/low.h"\n#include "made_at_build_time.h"\n' >"$work/src/low/deep/deep.cpp"
    cat >"$work/design.md" <<'TABLE'
| Folder | Holds | May include | System headers |
|---|---|---|---|
| `src/top` | the top | `src/low` | no |
| `src/low` | the bottom | — | no |
| `src/low/deep` | the host | `src/low` | yes |
TABLE
}

failures=0
# expect NAME STATUS PATTERN: the tool's status, and a line of its output matching PATTERN.
expect() {
    local output status
    output="$("$layers" "$work/src" "$work/design.md" 2>&1)"
    status=$?
    if [ "$status" -ne "$2" ] || ! grep -qE -- "$3" <<<"$output"; then
        printf 'FAIL %s: status %d, output:\n%s\n' "$1" "$status" "$output"
        ((++failures))
    else
        echo "ok   $1"
    fi
}

make_tree
expect "a tree that keeps to its table" 0 "keep to the 3 layers"

make_tree
printf '#include "top/top.h"\n' >"$work/src/low/low.cpp" && touch "$work/src/top/top.h"
expect "a wrong-way include" 1 "^src/low/low.cpp:1 includes a header of src/top, which the row of src/low does not allow$"

make_tree
printf '#include <sys/stat.h>\n' >>"$work/src/top/top.cpp"
expect "a system header where the row says no" 1 "^src/top/top.cpp:3 includes <sys/stat.h>: src/top may not include system headers$"

make_tree
mkdir -p "$work/src/stray" && touch "$work/src/stray/stray.h"
expect "a folder without a row" 1 "^src/stray has no row"

make_tree
rm -r "$work/src/low/deep"
expect "a row without a folder" 1 "src/low/deep has a row but no sources"

make_tree
sed -i 's#| `src/low` | the bottom | — |#| `src/low` | the bottom | `src/low/deep` |#' "$work/design.md"
expect "layers that go round" 1 "the layers go round: src/(low -> src/low/deep -> src/low|top -> src/low -> src/low/deep -> src/low)"

# Modules of one folder that include each other: no file includes itself through the others, but
# the source of one includes the other's header, whose header includes the first's.
make_tree
printf '#pragma once\n#include "low/parser.h"\n' >"$work/src/low/answers.h"
printf '#include "low/answers.h"\n' >"$work/src/low/answers.cpp"
printf '#pragma once\n' >"$work/src/low/parser.h"
printf '#include "low/parser.h"\n#include "low/answers.h"\n' >"$work/src/low/parser.cpp"
expect "modules that include each other" 1 "^the modules go round: src/low/(answers -> src/low/parser -> src/low/answers \(src/low/parser.cpp:2\)|parser -> src/low/answers -> src/low/parser \(src/low/answers.h:2\))$"

# The same modules, one way only: a header-only module beside them is no module of theirs.
make_tree
printf '#pragma once\n#include "low/parser.h"\n' >"$work/src/low/answers.h"
printf '#include "low/answers.h"\n' >"$work/src/low/answers.cpp"
printf '#pragma once\n#include "low/values.h"\n' >"$work/src/low/parser.h"
printf '#include "low/parser.h"\n#include "low/values.h"\n' >"$work/src/low/parser.cpp"
printf '#pragma once\n' >"$work/src/low/values.h"
expect "modules that include one way" 0 "keep to the 3 layers"

make_tree
: >"$work/design.md"
expect "no table at all" 1 "no layer table"

exit $((failures != 0))
