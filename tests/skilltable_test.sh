#!/usr/bin/env bash
# The skilltable tool as scripts use it: each command on small tables of all three kinds (encoded
# through the stand-in codec tool, and plain), the round trip back to the same bytes, and each
# exit status with its message, leaving the output as it was and no temporary file behind.
#   tests/skilltable_test.sh <bin-dir>
set -uo pipefail
bin=$(cd "$1" && pwd)
tool=$bin/skilltable
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

# expect STATUS "stderr text" -- command...: the exit status, and a piece of standard error.
expect() {
    local status=$1 message=$2
    shift 3
    "$@" >out.txt 2>err.txt
    local got=$?
    [ "$got" -eq "$status" ] || fail "$* exited $got, expected $status: $(cat err.txt)"
    [ -z "$message" ] || grep -qF -- "$message" err.txt || fail "$* said \"$(cat err.txt)\", expected \"$message\""
}

# The folder holds exactly the files named (no temporary file left behind).
only_files() {
    local want got
    want=$(printf '%s\n' "$@" | sort)
    got=$(ls -A | sort)
    [ "$want" = "$got" ] || fail "files left: $(echo "$got" | tr '\n' ' '), expected: $*"
}

# --help and --version print on standard output and succeed.
"$tool" --help >out.txt 2>err.txt || fail "--help exited $?"
grep -q "^Usage: skilltable" out.txt || fail "--help printed no usage"
grep -q "Exit status" out.txt || fail "--help does not list the exit status"
"$tool" --version >out.txt || fail "--version exited $?"
grep -qE "^skilltable [0-9]+\.[0-9]+" out.txt || fail "--version printed \"$(cat out.txt)\""

# Every table kind, encoded and plain, CSV and TSV: export then import gives the same bytes.
declare -A names=([name]=SkillName-e [grp]=SkillGrp [sound]=SkillSoundGrp)
for kind in name grp sound; do
    base=${names[$kind]}
    mkdir "$kind" && cd "$kind" || exit 1
    "$bin/samplemaker" "$kind" 300 plain.dat 7 >/dev/null || fail "samplemaker $kind"
    "$bin/l2encdec.exe" -e 413 plain.dat "$base.dat" || fail "encode $kind"
    for ext in csv tsv; do
        expect 0 "" -- "$tool" export "$base.dat" "$base.$ext"
        [ -s err.txt ] && fail "export wrote to standard error when it is no terminal: $(cat err.txt)"
        [ "$(head -c 3 "$base.$ext")" = "$(printf '\xEF\xBB\xBF')" ] && fail "export wrote a byte order mark"
        expect 0 "" -- "$tool" import "$base.$ext" "${base}Back.dat"
        "$bin/l2encdec.exe" -d "${base}Back.dat" back.plain || fail "decode $kind"
        cmp -s plain.dat back.plain || fail "$kind $ext: export then import changed the table"
        expect 0 "" -- "$tool" --plain export plain.dat "$base.plain.$ext"
        cmp -s "$base.$ext" "$base.plain.$ext" || fail "$kind $ext: plain and encoded exports differ"
        expect 0 "" -- "$tool" --plain import "$base.plain.$ext" "${base}Plain.dat"
        cmp -s plain.dat "${base}Plain.dat" || fail "$kind $ext: plain import changed the table"
        rm -f "${base}Back.dat" back.plain "${base}Plain.dat" "$base.plain.$ext"
    done
    head -1 "$base.csv" | grep -q "," || fail "$kind: the CSV has no header line"
    [ "$(wc -l <"$base.csv")" -eq 301 ] || fail "$kind: the CSV does not hold a header and 300 rows"
    grep -q $'\r$' "$base.csv" || fail "$kind: CSV lines do not end with CR LF"
    # check reports the record count of each kind of file on standard output.
    for file in "$base.dat" "$base.csv" "$base.tsv"; do
        "$tool" check "$file" >out.txt 2>err.txt || fail "check $file exited $?"
        grep -qx "$file: 300 records" out.txt || fail "check $file printed \"$(cat out.txt)\""
    done
    "$tool" --plain --table "$kind" check plain.dat >out.txt || fail "check --plain exited $?"
    grep -qx "plain.dat: 300 records" out.txt || fail "check --plain printed \"$(cat out.txt)\""
    only_files plain.dat "$base.dat" "$base.csv" "$base.tsv" out.txt err.txt
    cd ..
done

cd grp || exit 1
header=$(head -1 SkillGrp.csv | tr -d '\r')
row=$'1,1,0,0,0,0,0,1.5,0,a,b,c,d,0,0,0,0,0,0\r'

# The table kind from --table when the file names do not show it; spreadsheet-reformatted numbers.
printf '%s\r\n%s\n' "$header" "7,1,0,0,0,0,0,1500,0,a,b,c,d,0,0,0,0,0,0" >data.csv
expect 2 "Cannot tell the table from the file name" -- "$tool" --plain import data.csv out.dat
expect 0 "" -- "$tool" --plain --table grp import data.csv out.dat
expect 0 "" -- "$tool" --plain --table=grp export out.dat again.csv
grep -q "^7,1,0,0,0,0,0,1500.00000000,0," again.csv || fail "1500 did not come back as 1500.00000000: $(cat again.csv)"
rm -f out.dat again.csv

# 2: usage.
expect 2 "No command given" -- "$tool"
expect 2 "Unknown command \"convert\"" -- "$tool" convert a b
expect 2 "Unknown option \"--fast\"" -- "$tool" --fast export a b
expect 2 "\"export\" takes two files, 1 given" -- "$tool" export SkillGrp.dat
expect 2 "Unknown table kind \"items\"" -- "$tool" --table items check SkillGrp.dat
expect 2 "--table needs a value" -- "$tool" check SkillGrp.dat --table
expect 2 "must be a .csv or a .tsv file" -- "$tool" export SkillGrp.dat SkillGrp.txt
expect 2 "must be a .csv or a .tsv file" -- "$tool" import SkillGrp.dat SkillGrp2.dat

# 3: the input cannot be read.
expect 3 "Cannot open file \"missing.dat\"" -- "$tool" export missing.dat SkillGrp2.csv
expect 3 "Cannot open file \"missing.csv\"" -- "$tool" --table grp import missing.csv SkillGrp2.dat
expect 3 "Cannot open file" -- "$tool" --plain --table grp check .
if [ "$(id -u)" -ne 0 ]; then
    cp SkillGrp.csv locked.csv && chmod 000 locked.csv
    expect 3 "Cannot open file \"locked.csv\"" -- "$tool" --table grp import locked.csv SkillGrp2.dat
    rm -f locked.csv
fi

# 4: a damaged table or a sheet of the wrong shape.
head -c 5000 plain.dat >SkillGrpCut.dat
expect 4 "" -- "$tool" --plain check SkillGrpCut.dat
[ "$(wc -l <out.txt)" -eq 0 ] || fail "a failed check printed a count"
expect 4 "" -- "$tool" --plain export SkillGrpCut.dat SkillGrpCut.csv
printf 'skill_id,level\r\n' >SkillGrpHeader.csv
expect 4 "column 2: expected \"skill_level\", found \"level\"" -- "$tool" --plain import SkillGrpHeader.csv x.dat
printf '%s\r\n%s\n1,2,3\r\n' "$header" "$row" >SkillGrpShort.csv
expect 4 "Line 3 (row 2) is short: it has 3 cells" -- "$tool" --plain import SkillGrpShort.csv x.dat
printf '%s\r\n1,1,0,0,0,0,0,1.5,0,"a,b,c,d,0,0,0,0,0,0\r\n' "$header" >SkillGrpQuote.csv
expect 4 "Line 2, column 10: the quoted cell that begins here is not closed" -- "$tool" check SkillGrpQuote.csv

# 5: a cell that does not convert or cannot be kept.
printf '%s\r\n%s\n1,1,0,0,0,0,0,fast,0,a,b,c,d,0,0,0,0,0,0\r\n' "$header" "$row" >SkillGrpNumber.csv
expect 5 "Row 2, column 8 (\"hit_time\"), line 3: 'fast' is not a valid floating point value" -- \
    "$tool" import SkillGrpNumber.csv x.dat
printf '%s\r\n1,1,0,0,0,0,0,1.5,0,a,caf\xC3\xA9,c,d,0,0,0,0,0,0\r\n' "$header" >SkillGrpChar.tsv.csv
expect 5 "The character \"é\" (U+00E9) at position 4 cannot be kept in a cell" -- \
    "$tool" --plain import SkillGrpChar.tsv.csv x.dat

# A failed import leaves the existing output as it was, and no file of its own behind.
printf 'keep me' >SkillGrpKept.dat
expect 5 "is not a valid floating point value" -- "$tool" import SkillGrpNumber.csv SkillGrpKept.dat
[ "$(cat SkillGrpKept.dat)" = "keep me" ] || fail "a failed import changed its output"
expect 5 "is not a valid floating point value" -- "$tool" --plain import SkillGrpNumber.csv SkillGrpKept.dat
[ "$(cat SkillGrpKept.dat)" = "keep me" ] || fail "a failed plain import changed its output"
rm -f SkillGrpCut.dat SkillGrpHeader.csv SkillGrpShort.csv SkillGrpQuote.csv SkillGrpChar.tsv.csv data.csv
only_files plain.dat SkillGrp.dat SkillGrp.csv SkillGrp.tsv SkillGrpNumber.csv SkillGrpKept.dat out.txt err.txt

# 6: the codec tool fails, or is not there.
printf 'not an encoded table' >SkillGrpJunk.dat
expect 6 "Exit code: 1" -- "$tool" export SkillGrpJunk.dat SkillGrpKept.csv
mkdir alone && cp "$tool" alone/
expect 6 "Unable to open file." -- alone/skilltable export SkillGrp.dat SkillGrpKept.csv
expect 6 "Unable to open file." -- alone/skilltable import SkillGrp.csv SkillGrpKept.dat
[ "$(cat SkillGrpKept.dat)" = "keep me" ] || fail "a failed codec run changed the output"
rm -rf alone SkillGrpJunk.dat
[ -e SkillGrpKept.csv ] && fail "a failed export made its output"

# 7: the output cannot be written.
expect 7 "Cannot create file \"nofolder/SkillGrp.csv\"" -- "$tool" export SkillGrp.dat nofolder/SkillGrp.csv
mkdir SkillGrpDir.csv
expect 7 "Is a directory" -- "$tool" export SkillGrp.dat SkillGrpDir.csv
rmdir SkillGrpDir.csv
expect 7 "Cannot create file \"nofolder/SkillGrp.dat\"" -- "$tool" import SkillGrp.csv nofolder/SkillGrp.dat
if [ "$(id -u)" -ne 0 ]; then
    chmod 444 SkillGrpKept.dat
    expect 7 "The file is read-only" -- "$tool" import SkillGrp.csv SkillGrpKept.dat
fi
only_files plain.dat SkillGrp.dat SkillGrp.csv SkillGrp.tsv SkillGrpNumber.csv SkillGrpKept.dat out.txt err.txt

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "skilltable: all checks passed"
