#!/usr/bin/env bash
# skilltable out of memory: each command runs again and again with one allocation failing, the
# first, the second, and so on (every one of the first few hundred, then a spread over the rest).
# Each run either does its work exactly as without the failure, or ends with exit 1 and
# "skilltable: Not enough memory." and leaves the folder as it was: no output, no temporary file.
# Either way the system's temporary folder (TMPDIR, the run's own) is left empty: `check`
# decodes into a folder of its own there. Never another status, never a death by a signal.
# The table is a localized SkillName table, whose names and descriptions (16-bit texts of 10 to
# 200 characters) are long enough that making their cell texts allocates. The commands that
# convert on worker threads (export, import, check of a sheet) run again with the allocations of
# every thread counted and failed, the workers' included: a worker's failure must end the command
# as one of the main thread does.
#   tests/skilltable_oom_test.sh <bin-dir> [every-first-N] [spread-count]
source "$(dirname "$0")/script_setup.sh"
everyFirst=${2:-300}
spread=${3:-150}
tool=$bin/skilltable_faultnew

# The input folder every run starts from: an encoded table, its plain form and its sheet.
mkdir input && cd input || exit 1
"$bin/samplemaker" name-local 20 plain.dat 7 >/dev/null || fail "samplemaker"
"$bin/l2encdec.exe" -e 413 plain.dat SkillName-e.dat || fail "encode"
"$bin/skilltable" export SkillName-e.dat SkillName-e.csv || fail "reference export"
# (a std::string keeps up to 15 bytes without allocating)
[ "$(LC_ALL=C grep -c '[^,]\{16\}' SkillName-e.csv)" -ge 15 ] || fail "the table's cells are too short to allocate"
cd .. || exit 1

# The work of each command, checked in the run's folder after exit 0.
check_export() { cmp -s Out.csv ../input/SkillName-e.csv || echo "the sheet differs"; }
check_import() {
    "$bin/l2encdec.exe" -d SkillName-eBack.dat ../back.plain >/dev/null 2>&1 || { echo "cannot decode the output"; return; }
    cmp -s ../back.plain plain.dat || echo "the table differs"
}
check_check() { grep -q "20" out.txt || echo "printed \"$(cat out.txt)\""; }
check_check_sheet() { :; }

# run NAME CHECK ARGS...: counts the command's allocations, then fails each chosen one in turn
# (on the main thread, or with SKILLTABLE_EVERY_THREAD=1 set on any thread).
run() {
    local name=$1 check=$2
    shift 2
    rm -rf run && cp -a input run
    (cd run && SKILLTABLE_COUNT_ALLOCATIONS=../count.txt "$tool" "$@" >out.txt 2>err.txt) \
        || { fail "$name without a failure exited $?: $(cat run/err.txt)"; return; }
    local total
    total=$(cat count.txt)
    [ "$total" -gt 0 ] || { fail "$name counted no allocation"; return; }
    local chosen=() n step
    for ((n = 1; n <= total && n <= everyFirst; n++)); do chosen+=("$n"); done
    if [ "$total" -gt "$everyFirst" ]; then
        step=$(((total - everyFirst + spread - 1) / spread))
        for ((n = everyFirst + step; n <= total; n += step)); do chosen+=("$n"); done
    fi
    local failed=0 done=0 status problem
    for n in "${chosen[@]}"; do
        rm -rf run tmp && cp -a input run && mkdir tmp
        (cd run && TMPDIR=$work/tmp SKILLTABLE_FAIL_ALLOCATION=$n "$tool" "$@" >../out.txt 2>../err.txt)
        status=$?
        mv out.txt err.txt run/ 2>/dev/null
        [ -z "$(ls -A tmp)" ] ||
            fail "$name with allocation $n failing (exit $status) left in the temporary folder: $(ls -A tmp | tr '\n' ' ')"
        case $status in
        0)
            done=$((done + 1))
            problem=$(cd run && $check)
            [ -z "$problem" ] || fail "$name with allocation $n failing: exit 0 but $problem"
            ;;
        1)
            failed=$((failed + 1))
            grep -qx "skilltable: Not enough memory." run/err.txt ||
                fail "$name with allocation $n failing said \"$(cat run/err.txt)\""
            rm run/out.txt run/err.txt
            diff -r input run >/dev/null || fail "$name with allocation $n failing left the folder changed: $(diff -rq input run | tr '\n' ' ')"
            ;;
        *)
            fail "$name with allocation $n failing exited $status: $(cat run/err.txt)"
            ;;
        esac
    done
    echo "$name: $total allocations, ${#chosen[@]} failed in turn: $failed runs out of memory, $done done"
    [ "$failed" -gt 0 ] || fail "$name: no run ran out of memory"
}

run export check_export export SkillName-e.dat Out.csv
run import check_import import SkillName-e.csv SkillName-eBack.dat
run check check_check check SkillName-e.dat
run check-sheet check_check_sheet check-sheet SkillName-e.csv SkillName-e.csv
export SKILLTABLE_EVERY_THREAD=1
run "export on every thread" check_export export SkillName-e.dat Out.csv
run "import on every thread" check_import import SkillName-e.csv SkillName-eBack.dat
run "check of a sheet on every thread" check_check check SkillName-e.csv
unset SKILLTABLE_EVERY_THREAD

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "all passed"
