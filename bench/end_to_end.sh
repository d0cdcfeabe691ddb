#!/usr/bin/env bash
# Whole runs of zk against GNU grep on one large file, in the same run with
# warm caches.
#
# The file is every .c and .h file of the Linux source of the Debian package
# linux-source-6.1, concatenated in path order, made once in
# $ZK_BENCH_FILE_DIR (default /tmp/zk_bench_file; about 1.1 GB). Each row
# reads the whole file, and both tools must agree (the same output and exit
# status) before the row is timed. Most rows count matching lines with -c: a
# literal, a case-insensitive literal, a word regex, an alternation of four
# literals, a pattern without a literal, a count of every line and an
# inverted count; the last rows print: the inverted lines of a rare literal
# and the numbered lines of a common word. Output goes to a pipe, since GNU
# grep stops at the first match when it writes to /dev/null. The table
# gives zk's mean time over grep's; the aim is at most 0.5 (0.7 for the
# inverted lines).
#
# Further rows name their peer (GNU grep or ugrep), and both tools must give
# the same output and exit status before the row is timed: a letter run
# without a literal over the file, and two pattern files of 10,000 entries
# over a small haystack, made by one seeded line of Python in
# $ZK_BENCH_FILE_DIR/patterns (10,000 words of 4 to 12 letters with one dot
# each, against grep; the same words as literals with -i, against ugrep).
#
# A benchmark, never a test: nothing here fails on a time. Usage:
#   bench/end_to_end.sh [ZK]   (default build/release/core/zk)
# ZK_BENCH_RUNS (default 10) and ZK_BENCH_WARMUP (default 2) set the timed and
# the warm-up runs of each tool in each row.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
zk="$(realpath "${1:-$root/build/release/core/zk}")"
work="${ZK_BENCH_FILE_DIR:-/tmp/zk_bench_file}"
runs="${ZK_BENCH_RUNS:-10}"
warmup="${ZK_BENCH_WARMUP:-2}"

# Peers: programs only, never linked into zk. A missing peer is said.
. "$root/bench/install_peers.sh"
install_peers end_to_end hyperfine grep ugrep linux-source-6.1
command -v hyperfine >/dev/null || { echo "end_to_end: hyperfine is missing; nothing can be timed" >&2; exit 1; }
command -v grep >/dev/null || { echo "end_to_end: GNU grep is missing; there is no peer to time" >&2; exit 1; }
[ -x "$zk" ] || { echo "end_to_end: no zk binary at $zk (build the release preset)" >&2; exit 1; }

# The file.
tarball=/usr/src/linux-source-6.1.tar.xz
file="$work/linux.c.h"
if [ ! -s "$file" ]; then
  [ -f "$tarball" ] || { echo "end_to_end: $tarball is missing (package linux-source-6.1)" >&2; exit 1; }
  rm -rf "$work"
  mkdir -p "$work"
  echo "unpacking $tarball into $work"
  tar -xJf "$tarball" -C "$work"
  (cd "$work/linux-source-6.1" && find . -type f \( -name '*.c' -o -name '*.h' \) -print0 | LC_ALL=C sort -z |
     xargs -0 cat) > "$file.part"
  mv "$file.part" "$file"
  rm -rf "$work/linux-source-6.1"
fi
echo "file: $file ($(($(stat -c %s "$file") / 1048576)) MiB, $(wc -l < "$file") lines)"
unset ZARNOK_CONFIG_PATH
export LC_ALL=C.UTF-8

table="$work/table.md"
printf '| row | zk (ms) | peer (ms) | zk / peer |\n|---|---|---|---|\n' > "$table"

# time_row NAME ZK-ARGUMENTS... -- GREP-ARGUMENTS...
time_row() {
  local name="$1"
  shift
  local zk_argv=() grep_argv=()
  while [ "$1" != "--" ]; do zk_argv+=("$1"); shift; done
  shift
  grep_argv=("$@")
  # The output (which may be large) and the exit status, as one checksum.
  local zk_sum grep_sum
  zk_sum="$( { "$zk" "${zk_argv[@]}" "$file"; echo "exit $?"; } | cksum)"
  grep_sum="$( { grep "${grep_argv[@]}" "$file"; echo "exit $?"; } | cksum)"
  if [ "$zk_sum" != "$grep_sum" ]; then
    echo "end_to_end: $name: zk and grep disagree (checksums $zk_sum, $grep_sum); not timed" >&2
    printf '| %s | outputs differ | | |\n' "$name" >> "$table"
    return
  fi
  local json="$work/row.json"
  hyperfine -N --output=pipe --warmup "$warmup" --runs "$runs" --export-json "$json" \
    -n zk "$(printf '%q ' "$zk" "${zk_argv[@]}" "$file")" \
    -n grep "$(printf '%q ' grep "${grep_argv[@]}" "$file")" > /dev/null
  python3 - "$json" "$name" >> "$table" <<'PY'
import json, sys
results = {r["command"]: r["mean"] for r in json.load(open(sys.argv[1]))["results"]}
zk, grep = results["zk"] * 1000, results["grep"] * 1000
print(f"| {sys.argv[2]} | {zk:.1f} | {grep:.1f} | {zk / grep:.2f} |")
PY
}

alternation='ERR_SYS|EXPORT_SYMBOL_GPL|MODULE_LICENSE|spin_lock_irqsave'
time_row "literal" -c PM_RESUME -- -c PM_RESUME
time_row "case-insensitive literal" -c -i pm_resume -- -c -i pm_resume
time_row "word regex" -c -w '[A-Z]+_RESUME' -- -c -w -E '[A-Z]+_RESUME'
time_row "alternation of four literals" -c "$alternation" -- -c -E "$alternation"
time_row "no literal" -c '[A-Z][a-z]+[0-9]+' -- -c -E '[A-Z][a-z]+[0-9]+'
time_row "count of lines" -c '^' -- -c '^'
time_row "inverted count" -vc PM_RESUME -- -vc PM_RESUME
time_row "inverted lines" -v PM_RESUME -- -v PM_RESUME
time_row "numbered lines" -n return -- -n return

# peer_row NAME PEER ZK-ARGUMENTS... -- PEER-ARGUMENTS...: both argument
# lists complete (files included); output and exit status must agree.
peer_row() {
  local name="$1" peer="$2"
  shift 2
  local zk_argv=() peer_argv=()
  while [ "$1" != "--" ]; do zk_argv+=("$1"); shift; done
  shift
  peer_argv=("$@")
  command -v "$peer" >/dev/null || { echo "end_to_end: $peer is missing; $name is left out" >&2; return; }
  local zk_out peer_out zk_status=0 peer_status=0
  zk_out="$("$zk" "${zk_argv[@]}")" || zk_status=$?
  peer_out="$("$peer" "${peer_argv[@]}")" || peer_status=$?
  if [ "$zk_out" != "$peer_out" ] || [ "$zk_status" != "$peer_status" ]; then
    echo "end_to_end: $name: zk and $peer differ (exit $zk_status, $peer_status); not timed" >&2
    printf '| %s | outputs differ | | |\n' "$name / $peer" >> "$table"
    return
  fi
  local json="$work/row.json"
  hyperfine -N --output=pipe --warmup "$warmup" --runs "$runs" -i --export-json "$json" \
    -n zk "$(printf '%q ' "$zk" "${zk_argv[@]}")" \
    -n peer "$(printf '%q ' "$peer" "${peer_argv[@]}")" > /dev/null
  python3 - "$json" "$name / $peer" >> "$table" <<'PY'
import json, sys
results = {r["command"]: r["mean"] for r in json.load(open(sys.argv[1]))["results"]}
zk, peer = results["zk"] * 1000, results["peer"] * 1000
print(f"| {sys.argv[2]} | {zk:.1f} | {peer:.1f} | {zk / peer:.2f} |")
PY
}

peer_row "letter run without a literal" ugrep -c '[A-Za-z]{30}' "$file" -- -c -E '[A-Za-z]{30}' "$file"

# Pattern files: 10,000 words of 4 to 12 random letters, once with the third
# letter a dot (dotted names), once as they are; the haystack is 10,000
# lines of six words of 2 to 9 letters.
patterns="$work/patterns"
mkdir -p "$patterns"
(cd "$patterns" && python3 -c "import random;r=random.Random(7);L='abcdefghijklmnopqrstuvwxyz';w=lambda a,b:''.join(r.choice(L) for _ in range(r.randint(a,b)));ws=[w(4,12) for _ in range(10000)];open('pats.txt','w').write(''.join(x[:2]+'.'+x[3:]+'\n' for x in ws));open('lits.txt','w').write(''.join(x+'\n' for x in ws));open('hay.txt','w').write(''.join(' '.join(w(2,9) for _ in range(6))+'\n' for _ in range(10000)))")
peer_row "10,000 dotted patterns from a file" grep -c -f "$patterns/pats.txt" "$patterns/hay.txt" -- \
  -c -f "$patterns/pats.txt" "$patterns/hay.txt"
peer_row "10,000 case-insensitive literals from a file" ugrep -c -i -f "$patterns/lits.txt" "$patterns/hay.txt" -- \
  -c -i -f "$patterns/lits.txt" "$patterns/hay.txt"
cat "$table"
