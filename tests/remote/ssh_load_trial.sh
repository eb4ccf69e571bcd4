#!/bin/bash
# Many applicants at once through the SSH recipe on loopback: each connects with ssh -tt and
# types a whole application (zyke_link_trial, a libvterm terminal of 80x50), all started within a
# second or two. Prints the CPU that zykeapp and sshd spent per applicant, zykeapp's peak RSS,
# whether every record came out exact, and whether any process was left.
#
#   tests/remote/ssh_load_trial.sh [BUILD_DIR] [APPLICANTS]
#       BUILD_DIR    default build/bench, else build/debug (a release build measures the program
#                    as installed)
#       APPLICANTS   default 10
# RATE: each applicant's terminal takes the program's output at this many bytes a second (default
# 0, as it comes).
#
# zykeapp runs under GNU time, which gives its CPU and peak RSS. sshd's CPU is what sshd's
# listener has gathered from its children, less zykeapp's: the connections' sshd processes, with
# the session script's shell and its small helpers (stty, dd, timeout), a few milliseconds.
# Exit status 0 when every applicant's run came through and every record is exact.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
build=${1:-}
if [ -z "$build" ]; then
    build=$source_dir/build/bench
    [ -x "$build/tests/zyke_link_trial" ] || build=$source_dir/build/debug
fi
build=$(cd "$build" && pwd)
count=${2:-10}
rate=${RATE:-0}
driver=$build/tests/zyke_link_trial
work=$(mktemp -d "${TMPDIR:-/tmp}/zyke-load-XXXXXX")
trap '"$here/sshd_down.sh" "$work/sshd" >/dev/null 2>&1; rm -rf "$work"' EXIT

# A copy of the program, so that what is left of it afterwards is this trial's alone.
mkdir -p "$work/times" "$work/bin"
cp "$build/src/zykeapp" "$work/bin/zykeapp"
cat >"$work/zykeapp" <<WRAPPER
#!/bin/sh
exec /usr/bin/time -f '%x %U %S %M' -o "$work/times/\$\$" "$work/bin/zykeapp" "\$@"
WRAPPER
chmod +x "$work/zykeapp"
# The credits wait for one second only: each applicant ends without a key after them.
"$here/recipe_up.sh" "$work" "$work/zykeapp" credits_wait=60 credits_wait=1 >/dev/null || exit 1
# shellcheck disable=SC1091
. "$work/sshd/sshd.env"
ticks=$(getconf CLK_TCK)
children_cpu() { awk -v t="$ticks" '{ printf "%.3f", ($16 + $17) / t }' "/proc/$SSHD_PID/stat"; }
before=$(children_cpu)

pids=()
for i in $(seq 1 "$count"); do
    mkdir -p "$work/client$i"
    (cd "$work/client$i" && exec "$driver" --rate "$rate" --label "applicant $i" -- \
        ssh -F "$SSH_CONFIG" -tt zyke-trial) >"$work/client$i/out" 2>&1 &
    pids+=($!)
    sleep 0.02
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=$((failed + 1)); done
sleep 1
after=$(children_cpu)

# The record of the answers zyke_link_trial types (support/fade_trial.cpp), made slot by slot.
python3 - "$work/expected" <<'RECORD'
import sys
slots = [(35, b"Raven\r"), (35, b"John\r"), (20, b"0163\r"), (35, b"Leeds\r"), (35, b"Artist\r"),
         (25, b"Two\r"), (50, b"None\r"), None, (35, b""), (20, b""), (45, b"Hi\r"), (45, b"\r"),
         (45, b"Bye\r")]
record = b""
for slot in slots:
    if slot is None:
        record += b"N"
        continue
    size, text = slot
    record += bytes([len(text)]) + text + b"\0" * (size - len(text))
assert len(record) == 438
open(sys.argv[1], "wb").write(record)
RECORD
directories=$(find "$work/applications" -mindepth 1 -maxdepth 1 -type d | wc -l)
exact=0 other=0
for file in "$work"/applications/*/*; do
    [ -e "$file" ] || continue
    if cmp -s "$file" "$work/expected"; then exact=$((exact + 1)); else other=$((other + 1)); fi
done
runs=$(ls "$work/times" | wc -l)
read -r app_cpu peak statuses < <(cat "$work"/times/* | grep -v '^Command' |
    awk '{ cpu += $2 + $3; if ($4 > peak) peak = $4; s[$1]++ } END { for (k in s) list = list k "x" s[k] " "; printf "%.3f %d %s\n", cpu, peak, list }')
left=$(pgrep -f "$work/bin/zykeapp" | wc -l)
echo "$count applicants at once over the SSH recipe on loopback (terminal rate ${rate:-0} B/s):"
echo "  runs that failed on the applicant's side: $failed"
echo "  zykeapp runs: $runs, statuses (status x runs): $statuses"
echo "  records exact: $exact of $count (other files: $other; connection directories: $directories)"
awk -v a="$app_cpu" -v t="$before" -v u="$after" -v n="$count" 'BEGIN {
    printf "  CPU per applicant: zykeapp %.1f ms, sshd (and the session script) %.1f ms\n",
           1000 * a / n, 1000 * (u - t - a) / n }'
echo "  zykeapp's peak RSS: $peak KB"
echo "  zykeapp processes left: $left"
[ "$failed" -eq 0 ] && [ "$exact" -eq "$count" ] && [ "$other" -eq 0 ] && [ "$left" -eq 0 ]
