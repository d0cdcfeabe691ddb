#!/usr/bin/env bash
# zk on a large source tree, against its peers, in one run with warm caches.
#
# The tree is the Linux source of the Debian package linux-source-6.1,
# unpacked once into $ZK_BENCH_TREE_DIR (default /tmp/zk_bench_tree). Its
# top-level .gitignore begins by ignoring everything ("/*", then
# "!/debian/"); those two lines are removed so the kernel's own rules
# apply, and the tree becomes a git repository (nothing added to the index).
# Its symbolic links are written to .git/info/exclude, a rule file both zk
# and git obey, since git lists a link as a file and zk lists no link it
# does not follow.
#
# 1. The listing check: zk --files --hidden -g '!/.git/' must equal git
#    ls-files -co --exclude-standard, line for line once sorted.
# 2. Timings with hyperfine, output through a pipe (GNU grep would stop at
#    the first match when writing to /dev/null): zk -n, grep -rn, ugrep -rn
#    and ugrep -rn --ignore-files for five patterns; zk --files --hidden
#    -g '!/.git/' against git ls-files; zk --files -uuu against find -type
#    f. Every row is timed only where both tools print the same lines
#    (sorted, since the order of a parallel walk is not defined) with the
#    same exit status; a row whose tools differ is reported and not timed.
# 3. The ratio table: zk's mean time over the peer's, with the aims.
#
# A benchmark, never a test: nothing here fails on a time. Usage:
#   bench/end_to_end_tree.sh [ZK]   (default build/release/core/zk)
# ZK_BENCH_RUNS (default 10) and ZK_BENCH_WARMUP (default 2) set the timed and
# the warm-up runs of each tool in each row.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
zk="$(realpath "${1:-$root/build/release/core/zk}")"
work="${ZK_BENCH_TREE_DIR:-/tmp/zk_bench_tree}"
runs="${ZK_BENCH_RUNS:-10}"
warmup="${ZK_BENCH_WARMUP:-2}"

# Peers: programs only, never linked into zk. A missing peer is said, and
# its rows are left out.
. "$root/bench/install_peers.sh"
install_peers end_to_end_tree hyperfine ugrep git grep findutils linux-source-6.1
have() { command -v "$1" >/dev/null 2>&1; }
have hyperfine || { echo "end_to_end_tree: hyperfine is missing; nothing can be timed" >&2; exit 1; }
[ -x "$zk" ] || { echo "end_to_end_tree: no zk binary at $zk (build the release preset)" >&2; exit 1; }
for peer in ugrep git grep find; do
  have "$peer" || echo "end_to_end_tree: $peer is missing; its rows are left out" >&2
done

# The tree.
tarball=/usr/src/linux-source-6.1.tar.xz
tree="$work/linux-source-6.1"
if [ ! -d "$tree/.git" ]; then
  [ -f "$tarball" ] || { echo "end_to_end_tree: $tarball is missing (package linux-source-6.1)" >&2; exit 1; }
  rm -rf "$work"
  mkdir -p "$work"
  echo "unpacking $tarball into $work"
  tar -xJf "$tarball" -C "$work"
  # Drop the two opening lines that ignore the whole tree but debian/.
  python3 - "$tree/.gitignore" <<'PY'
import sys
path = sys.argv[1]
lines = open(path, "rb").read().split(b"\n")
kept, dropped = [], []
for line in lines:
    if line in (b"/*", b"!/debian/") and len(dropped) < 2:
        dropped.append(line)
    else:
        kept.append(line)
if dropped != [b"/*", b"!/debian/"]:
    sys.exit(f"{path}: expected the lines /* and !/debian/, found {dropped}")
open(path, "wb").write(b"\n".join(kept))
PY
  git -C "$tree" init -q
fi
cd "$tree"
# The symbolic links, each as an anchored rule of its own.
find . -path ./.git -prune -o -type l -print | LC_ALL=C sort | python3 -c '
import re, sys
for line in sys.stdin.buffer.read().split(b"\n"):
    if line.startswith(b"./"):
        rule = re.sub(rb"([\\*?\[!# ])", rb"\\\1", line[1:])
        sys.stdout.buffer.write(rule + b"\n")' > .git/info/exclude
export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_SYSTEM=/dev/null GIT_CONFIG_NOSYSTEM=1
# zk's own configuration file stays out of it.
unset ZARNOK_CONFIG_PATH
echo "tree: $tree ($(find . -path ./.git -prune -o -type f -print | wc -l) files," \
  "$(wc -l < .git/info/exclude) links excluded)"

results="$work/results"
rm -rf "$results"
mkdir -p "$results"

# agree NAME ZK-COMMAND PEER-COMMAND: whether both print the same lines
# (sorted, the peer's leading ./ dropped) with the same exit status; where
# they differ, says so with a few lines only one of them printed.
agree() {
  local name="$1" zk_command="$2" peer_command="$3" zk_status=0 peer_status=0
  bash -c "$zk_command" | LC_ALL=C sort > "$results/zk.out" || zk_status=${PIPESTATUS[0]}
  bash -c "$peer_command" | sed 's|^\./||' | LC_ALL=C sort > "$results/peer.out" || peer_status=${PIPESTATUS[0]}
  if [ "$zk_status" = "$peer_status" ] && cmp -s "$results/zk.out" "$results/peer.out"; then
    echo "$name: outputs agree ($(wc -l < "$results/zk.out") lines, exit $zk_status)"
    return 0
  fi
  echo "end_to_end_tree: $name: zk and the peer differ (exit $zk_status and $peer_status," \
    "$(wc -l < "$results/zk.out") and $(wc -l < "$results/peer.out") lines); not timed" >&2
  echo "  only zk:  $(comm -23 "$results/zk.out" "$results/peer.out" | wc -l), e.g.:" >&2
  comm -23 "$results/zk.out" "$results/peer.out" | head -3 | cut -c1-160 | sed 's/^/    /' >&2
  echo "  only the peer: $(comm -13 "$results/zk.out" "$results/peer.out" | wc -l), e.g.:" >&2
  comm -13 "$results/zk.out" "$results/peer.out" | head -3 | cut -c1-160 | sed 's/^/    /' >&2
  return 1
}

# 1. The listing check.
files_command="$zk --files --hidden -g '!/.git/'"
files_peer="git ls-files -co --exclude-standard"
if have git; then
  agree "listing check" "$files_command" "$files_peer" || true
fi

# 2. Timings. Each row: a name, the aim, zk's command, the peer's command;
# rows are numbered in order, and a row whose tools differ keeps its number
# with no timings.
row_names=()
time_row() {
  local name="$1" aim="$2" zk_command="$3" peer_command="$4"
  local file="$results/${#row_names[@]}.json"
  if ! agree "$name" "$zk_command" "$peer_command"; then
    row_names+=("$name|$aim|differ")
    return
  fi
  if ! hyperfine --style none --warmup "$warmup" --runs "$runs" --output=pipe -i --export-json "$file" \
      -n zk "$zk_command" -n peer "$peer_command" > /dev/null; then
    echo "end_to_end_tree: timing failed for $name" >&2
    row_names+=("$name|$aim|failed")
    return
  fi
  row_names+=("$name|$aim|timed")
}

declare -A patterns=(
  [literal]="-F PM_RESUME"
  [case-insensitive-literal]="-i -F pm_resume"
  [word-regex]="-w -E [A-Z]+_SUSPEND"
  [alternation]="-E ERR_SYS|PME_TURN_OFF|LINK_REQ_RST|CFG_BME_EVT"
  [no-literal]="-E [A-Za-z]{30}"
)
for kind in literal case-insensitive-literal word-regex alternation no-literal; do
  read -r -a flags <<< "${patterns[$kind]}"
  pattern="${flags[-1]}"
  unset 'flags[-1]'
  # -E is the peers' extended syntax; zk's syntax is always extended (its
  # -E names an encoding).
  zk_flags="${flags[*]}"
  zk_flags="${zk_flags//-E/}"
  zk_command="$zk -n $zk_flags '$pattern'"
  if have ugrep; then
    time_row "tree $kind / ugrep" 0.6 "$zk_command" "ugrep -rn ${flags[*]} '$pattern' ."
    time_row "tree $kind / ugrep --ignore-files" 0.6 "$zk_command" "ugrep -rn --ignore-files ${flags[*]} '$pattern' ."
  fi
  have grep && time_row "tree $kind / grep" - "$zk_command" "grep -rn ${flags[*]} '$pattern' ."
done
have git && time_row "files --hidden / git ls-files" 0.5 "$files_command" "$files_peer"
have find && time_row "files -uuu / find" - "$zk --files -uuu" "find . -type f"

# 3. The ratio table.
python3 - "$results" "${row_names[@]}" <<'PY'
import json, os, sys
results, rows = sys.argv[1], sys.argv[2:]
print()
print(f"{'row':44} {'zk ms':>9} {'peer ms':>9} {'ratio':>7} {'aim':>5}")
for index, row in enumerate(rows):
    name, aim, state = row.split("|", 2)
    if state != "timed":
        print(f"{name:44} {'outputs differ' if state == 'differ' else 'timing failed':>19}")
        continue
    data = json.load(open(os.path.join(results, f"{index}.json")))["results"]
    zk, peer = data[0]["mean"] * 1000, data[1]["mean"] * 1000
    ratio = zk / peer if peer else float("inf")
    mark = ""
    if aim != "-":
        mark = " ok" if ratio <= float(aim) else " over"
    print(f"{name:44} {zk:9.1f} {peer:9.1f} {ratio:7.2f} {aim:>5}{mark}")
PY
