# Sourced by the shell tests of the tools: the tools' folder (the script's first argument) in
# $bin, a fresh working folder of the run as the current folder (removed at exit), and fail,
# which reports a failed check and counts it in $failures.
set -uo pipefail
bin=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
# What a replaced output keeps stays in the run's folder.
export XDG_STATE_HOME="$work/state"

failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}
