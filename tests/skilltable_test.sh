#!/usr/bin/env bash
# The skilltable tool as scripts use it: each command on small tables of all three kinds (encoded
# through the stand-in codec tool, and plain), the round trip back to the same bytes, and each
# exit status with its message, leaving the output as it was and no temporary file behind.
#   tests/skilltable_test.sh <bin-dir>
source "$(dirname "$0")/script_setup.sh"
tool=$bin/skilltable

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

# An output replaced keeps its previous version, byte for byte, in the editor's backups folder
# (private: folders 0700, files 0600), the sheet of an export as the table of an import.
backups=$XDG_STATE_HOME/skilleditor/backups
printf '%s\r\n%s\n' "$header" "$row" >one.csv
cp SkillGrp.csv kept.csv && cp SkillGrp.dat kept.dat
expect 0 "" -- "$tool" --plain --table grp import one.csv one.plain
expect 0 "" -- "$tool" --plain --table grp export one.plain SkillGrp.csv
expect 0 "" -- "$tool" import one.csv SkillGrp.dat
for file in SkillGrp.csv SkillGrp.dat; do
    folder=$(grep -lx "$PWD/$file" "$backups"/*/original 2>/dev/null | xargs -r dirname)
    [ -n "$folder" ] || { fail "no backups of $file"; continue; }
    versions=("$folder"/*Z.*)
    [ "${#versions[@]}" -eq 1 ] || fail "$file: ${#versions[@]} versions kept, expected 1"
    cmp -s "${versions[0]}" "kept.${file##*.}" || fail "$file: the version kept is not the file replaced"
    [ "$(stat -c %a "${versions[0]}")" = 600 ] || fail "$file: its version is $(stat -c %a "${versions[0]}")"
    [ "$(stat -c %a "$folder")" = 700 ] || fail "$file: its versions' folder is $(stat -c %a "$folder")"
done
[ "$(stat -c %a "$backups")" = 700 ] || fail "the backups folder is $(stat -c %a "$backups")"
cp kept.csv SkillGrp.csv && cp kept.dat SkillGrp.dat && rm -f kept.csv kept.dat one.csv one.plain

# The table kind from --table when the file names do not show it; spreadsheet-reformatted numbers.
printf '%s\r\n%s\n' "$header" "7,1,0,0,0,0,0,1500,0,a,b,c,d,0,0,0,0,0,0" >data.csv
expect 2 "Cannot tell the table from the file name" -- "$tool" --plain import data.csv out.dat
expect 0 "" -- "$tool" --plain --table grp import data.csv out.dat
expect 0 "" -- "$tool" --plain --table=grp export out.dat again.csv
grep -q "^7,1,0,0,0,0,0,1500.00000000,0," again.csv || fail "1500 did not come back as 1500.00000000: $(cat again.csv)"
rm -f out.dat again.csv

# A float whose cell text reads back as other bits (-0, a not-a-number payload) is exported in
# its exact form, so a table skilltable imported survives an export and an import bit for bit.
printf '%s\r\n%s\n%s\n' "$header" "7,1,0,0,0,0,0,-0,0,a,b,c,d,0,0,0,0,0,0" \
    "8,1,0,0,0,0,0,NAN(0x7FA00001),0,a,b,c,d,0,0,0,0,0,0" >bits.csv
expect 0 "" -- "$tool" --plain --table grp import bits.csv bits.dat
expect 0 "" -- "$tool" --plain --table grp export bits.dat bitsAgain.csv
grep -q "^7,1,0,0,0,0,0,-0.00000000,0," bitsAgain.csv || fail "-0 was exported as $(sed -n 2p bitsAgain.csv)"
grep -q "^8,1,0,0,0,0,0,NAN(0x7FA00001),0," bitsAgain.csv || fail "a NaN was exported as $(sed -n 3p bitsAgain.csv)"
expect 0 "" -- "$tool" --plain --table grp import bitsAgain.csv bitsAgain.dat
cmp -s bits.dat bitsAgain.dat || fail "-0 and a NaN's payload did not survive an export and an import"
rm -f bits.csv bits.dat bitsAgain.csv bitsAgain.dat

# check-sheet lists the cells a spreadsheet changed (exit 8), and not the user's own edits; a
# sheet compared with itself lists nothing (exit 0); a sheet of the wrong shape is exit 4.
printf '%s\r\n1,1,0,0,0,0,0,1.5,0,=1+1,b,c,d,0,0,0,0,0,0\r\n2,1,0,0,0,0,0,1.5,0,a,b,c,d,0,0,0,0,0,0\r\n' \
    "$header" >SkillGrpSent.csv
printf '%s\r\n1,1,0,0,0,0,0,1.5,0,2,b,c,d,0,0,0,0,0,0\r\n2,1,0,0,0,0,0,1.5,0,a,mine,c,d,0,0,0,0,0,0\r\n' \
    "$header" >SkillGrpBack.csv
expect 8 "" -- "$tool" check-sheet SkillGrpSent.csv SkillGrpBack.csv
[ "$(grep -c '^row ' out.txt)" -eq 1 ] || fail "check-sheet listed other than one cell: $(cat out.txt)"
grep -qxF 'row 1, column ani_char: "=1+1" became "2" (formula evaluated)' out.txt ||
    fail "check-sheet did not list the formula run: $(cat out.txt)"
grep -q "^1 cell a spreadsheet changed" out.txt || fail "check-sheet gave no summary: $(cat out.txt)"
expect 0 "" -- "$tool" check-sheet SkillGrpSent.csv SkillGrpSent.csv
grep -qx "No cell a spreadsheet changed in the 2 rows compared." out.txt || fail "check-sheet said $(cat out.txt)"
printf '%s\r\n1,2,3\r\n' "$header" >SkillGrpBack.csv
expect 4 "SkillGrpBack.csv: Line 2 (row 1) is short" -- "$tool" check-sheet SkillGrpSent.csv SkillGrpBack.csv
expect 2 "\"check-sheet\" takes two files, 1 given" -- "$tool" check-sheet SkillGrpSent.csv
rm -f SkillGrpSent.csv SkillGrpBack.csv

# Texts from outside reach the terminal with their control characters escaped: a header cell
# and a file name in check's words, a cell in check-sheet's, the codec tool's error output in an
# error (its lines kept); a NUL byte does not cut a text.
no_controls() { # FILE WHAT: the file holds no control character but its line ends
    LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]' "$1" && fail "$2 printed a control character raw: $(od -c "$1" | head -5)"
}
esc=$'\e' bel=$'\a'
printf '%s\r\n' "id${esc}[31mRED${bel}${header#skill_id}" >SkillGrpEscape.csv
expect 4 'id\e[31mRED\x07' -- "$tool" check SkillGrpEscape.csv
no_controls err.txt "check of a header cell"
printf '%s\r\n1,1,0,0,0,0,0,1.5,0,=1+1%s[2J%s]0;PWNED%s,b,c,d,0,0,0,0,0,0\r\n' "$header" "$esc" "$esc" "$bel" \
    >SkillGrpSent.csv
printf '%s\r\n1,1,0,0,0,0,0,1.5,0,2,b,c,d,0,0,0,0,0,0\r\n' "$header" >SkillGrpBack.csv
expect 8 "" -- "$tool" check-sheet SkillGrpSent.csv SkillGrpBack.csv
grep -qxF 'row 1, column ani_char: "=1+1\e[2J\e]0;PWNED\x07" became "2" (formula evaluated)' out.txt ||
    fail "check-sheet listed the formula as: $(cat -v out.txt)"
no_controls out.txt "check-sheet"
cp SkillGrp.csv $'SkillGrp\nnext\e[2J.csv'
expect 0 "" -- "$tool" check $'SkillGrp\nnext\e[2J.csv'
[ "$(cat out.txt)" = 'SkillGrp\nnext\e[2J.csv: 300 records' ] || fail "check named the file as: $(cat -v out.txt)"
{ printf 'skill\0id\a'; printf '%s\r\n' "${header#skill_id}"; } >SkillGrpNul.csv
expect 4 'found "skill\0id\x07"' -- "$tool" --table grp import SkillGrpNul.csv SkillGrpNul.dat
mkdir noisy && cp "$tool" noisy/
printf '#!/bin/sh\nprintf "line one\\033[2J\\nline two\\a\\n" >&2\nexit 1\n' >noisy/l2encdec.exe
chmod 755 noisy/l2encdec.exe
expect 6 'line one\e[2J' -- noisy/skilltable export SkillGrp.dat SkillGrpNoisy.csv
grep -qx 'line two\\x07' err.txt || fail "the codec tool's lines were not kept: $(cat -v err.txt)"
no_controls err.txt "the codec tool's error output"
rm -rf noisy SkillGrpEscape.csv SkillGrpSent.csv SkillGrpBack.csv SkillGrpNul.csv $'SkillGrp\nnext\e[2J.csv'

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
printf '%s\r\n1,1,0,0,0,0,0,1.5,0,a,caf\x01,c,d,0,0,0,0,0,0\r\n' "$header" >SkillGrpChar.tsv.csv
expect 5 "The character U+0001 at position 4 cannot be kept in a cell" -- \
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

# Inputs that are not plain files are refused at once: a pipe would block the read, a device
# would be read without end.
mkfifo SkillGrpPipe.csv SkillGrpPipe.dat
for args in "import SkillGrpPipe.csv SkillGrp2.dat" "check SkillGrpPipe.csv" "export SkillGrpPipe.dat SkillGrp2.csv" \
    "check SkillGrpPipe.dat" "--plain check SkillGrpPipe.dat" "--plain export SkillGrpPipe.dat SkillGrp2.csv"; do
    # shellcheck disable=SC2086
    expect 3 "Cannot open file \"SkillGrpPipe." -- timeout 20 "$tool" $args
    grep -qF "It is not a plain file but a device, a pipe or a socket" err.txt || fail "$args: $(cat err.txt)"
done
expect 3 "Cannot open file \"/dev/zero\". It is not a plain file but a device, a pipe or a socket" -- \
    timeout 20 "$tool" --plain --table grp check /dev/zero
ln -s /dev/zero SkillGrpZero.csv
expect 3 "Cannot open file \"SkillGrpZero.csv\". It is not a plain file but a device, a pipe or a socket" -- \
    timeout 20 "$tool" import SkillGrpZero.csv SkillGrp2.dat
mkdir SkillGrpDir.csv
expect 3 "Cannot open file \"SkillGrpDir.csv\". It is not a plain file but a folder" -- "$tool" check SkillGrpDir.csv
rm -rf SkillGrpPipe.csv SkillGrpPipe.dat SkillGrpDir.csv SkillGrpZero.csv
ln -s SkillGrp.csv SkillGrpLink.csv
expect 0 "" -- "$tool" check SkillGrpLink.csv
rm -f SkillGrpLink.csv

# An output that is the input itself (by its name, a link or another hard link) is refused and
# left as it was.
cp SkillGrp.csv SkillGrpSame.csv
ln -s SkillGrpSame.csv SkillGrpSameLink.dat
ln SkillGrpSame.csv SkillGrpSameHard.dat
for out in SkillGrpSame.csv SkillGrpSameLink.dat SkillGrpSameHard.dat; do
    expect 2 "\"SkillGrpSame.csv\" and \"$out\" are the same file" -- "$tool" --plain import SkillGrpSame.csv "$out"
    expect 2 "are the same file" -- "$tool" import SkillGrpSame.csv "$out"
    cmp -s SkillGrp.csv SkillGrpSame.csv || fail "import into its own input $out changed it"
done
expect 2 "are the same file" -- "$tool" --plain export SkillGrpSame.csv SkillGrpSame.csv
cmp -s SkillGrp.csv SkillGrpSame.csv || fail "export into its own input changed it"
rm -f SkillGrpSame.csv SkillGrpSameLink.dat SkillGrpSameHard.dat

# --table against an output named for another table is refused unless --force.
expect 2 "\"SkillName-e.dat\" is named for the SkillName table, not the SkillGrp table" -- \
    "$tool" --plain --table grp import SkillGrp.csv SkillName-e.dat
grep -qF -- "--force" err.txt || fail "the refusal does not tell of --force: $(cat err.txt)"
[ -e SkillName-e.dat ] && fail "a refused import wrote its output"
expect 2 "\"SkillSoundGrp.csv\" is named for the SkillSoundGrp table, not the SkillGrp table" -- \
    "$tool" --plain --table grp export plain.dat SkillSoundGrp.csv
expect 0 "" -- "$tool" --plain --table grp --force import SkillGrp.csv SkillName-e.dat
cmp -s plain.dat SkillName-e.dat || fail "--force did not write the table"
expect 0 "" -- "$tool" --plain --force --table=grp export SkillName-e.dat SkillSoundGrp.csv
cmp -s SkillGrp.csv SkillSoundGrp.csv || fail "--force did not write the sheet"
rm -f SkillName-e.dat SkillSoundGrp.csv
only_files plain.dat SkillGrp.dat SkillGrp.csv SkillGrp.tsv SkillGrpNumber.csv SkillGrpKept.dat out.txt err.txt

# The files made while the tool works are private from the start (what another local user would
# see while the codec tool runs): the decoded and the plain table 0600, the folders they lie in
# 0700. A check and an export decode into a folder of their own in the temporary folder, which
# names taken there do not stop and which goes afterwards; nothing is made beside the input, not
# even for a moment (its folder's listing while the tool runs, and its time after, are as before).
mkdir private && cp "$tool" private/
cat >private/l2encdec.exe <<STANDIN
#!/bin/sh
if [ "\$1" = -d ]; then
    stat -c '%a decoded' "\$3" >>"$work/modes"
    stat -c '%a decoded folder' "\$(dirname "\$3")" >>"$work/modes"
    dirname "\$3" >"$work/decoded-folder"
    ls -A "\$(dirname "\$2")" >"$work/beside-input"
else
    stat -c '%a plain' "\$3" >>"$work/modes"
    stat -c '%a staging folder' "\$(dirname "\$4")" >>"$work/modes"
fi
exec "$bin/l2encdec.exe" "\$@"
STANDIN
chmod 755 private/l2encdec.exe
mkdir shared && for n in "" $(seq 1 999); do : >"shared/SkillGrp${n:+.$n}.tmp"; done
mkdir input && cp SkillGrp.dat input/
input_state() { ls -lA --time-style=full-iso input && stat -c '%y' input; }
before=$(input_state)
for args in "check input/SkillGrp.dat" "export input/SkillGrp.dat SkillGrp2.csv"; do
    rm -f "$work/modes" "$work/decoded-folder" "$work/beside-input"
    # shellcheck disable=SC2086
    (umask 022 && expect 0 "" -- env TMPDIR="$work/grp/shared" private/skilltable $args)
    [ "${args%% *}" != check ] || grep -qx "input/SkillGrp.dat: 300 records" out.txt ||
        fail "check beside names taken in the temporary folder: $(cat err.txt)"
    grep -qx "600 decoded" "$work/modes" || fail "$args: the decoded copy is not 0600: $(cat "$work/modes")"
    grep -qx "700 decoded folder" "$work/modes" || fail "$args: decoded into a folder others can open: $(cat "$work/modes")"
    case "$(cat "$work/decoded-folder")" in
    "$work/grp/shared/skilltable-"*) ;;
    *) fail "$args: decoded into $(cat "$work/decoded-folder"), not a folder of its own in the temporary folder" ;;
    esac
    [ -e "$(cat "$work/decoded-folder")" ] && fail "$args: the folder of the decoded copy was left"
    [ "$(ls -A shared | wc -l)" -eq 1000 ] || fail "$args: left something in the temporary folder"
    [ "$(cat "$work/beside-input")" = "SkillGrp.dat" ] ||
        fail "$args: made something beside its input: $(cat "$work/beside-input" | tr '\n' ' ')"
    [ "$(input_state)" = "$before" ] || fail "$args: changed the folder of its input"
done
cmp -s SkillGrp.csv SkillGrp2.csv || fail "the export through the watching tool differs"
rm -rf shared "$work/modes"
(umask 022 && expect 0 "" -- private/skilltable import SkillGrp2.csv SkillGrp2.dat)
[ "$(sort "$work/modes" | tr '\n' ,)" = "600 plain,700 staging folder," ] ||
    fail "the files of an import are not private: $(cat "$work/modes")"
rm -rf private input "$work/modes" "$work/decoded-folder" "$work/beside-input" SkillGrp2.csv SkillGrp2.dat

# An input on a read-only file system (which stops root too, unlike a folder's permissions) is
# checked and exported.
mkdir ro
trap 'umount -l "$work/grp/ro" 2>/dev/null; rm -rf "$work"' EXIT
if mount -t tmpfs -o size=4m,mode=0755 tmpfs ro 2>/dev/null; then
    cp SkillGrp.dat ro/ && mount -o remount,ro ro || fail "the tmpfs could not be made read-only"
    expect 0 "" -- "$tool" check ro/SkillGrp.dat
    grep -qx "ro/SkillGrp.dat: 300 records" out.txt || fail "check on a read-only file system: $(cat err.txt)"
    expect 0 "" -- "$tool" export ro/SkillGrp.dat SkillGrpRo.csv
    cmp -s SkillGrp.csv SkillGrpRo.csv || fail "an export from a read-only file system differs"
    umount ro || fail "the read-only tmpfs could not be unmounted"
    rm -f SkillGrpRo.csv
else
    echo "skipped: an input on a read-only file system (a tmpfs cannot be mounted here; mounting needs root)" >&2
fi
rmdir ro

# A signal while the codec tool runs (an export's decode, an import's encode, a check): the tool
# is stopped, what the run made is removed, the output stays as it was, and the program ends by
# that signal.
for sig in INT TERM HUP; do
    for args in "export SkillGrp.dat SkillGrpKept.csv" "import SkillGrp.csv SkillGrpKept.dat" "check SkillGrp.dat"; do
        mkdir signalled && cp "$tool" signalled/
        cat >signalled/l2encdec.exe <<STANDIN
#!/bin/sh
for last in "\$@"; do :; done
printf 'half' >"\$last"
echo \$\$ >"$work/tool.pid"
kill -$sig \$PPID
exec sleep 60
STANDIN
        chmod 755 signalled/l2encdec.exe
        # shellcheck disable=SC2086
        timeout 30 signalled/skilltable $args >out.txt 2>err.txt
        status=$?
        [ "$status" -eq $((128 + $(kill -l $sig))) ] || fail "SIG$sig during $args: exit $status, $(cat err.txt)"
        kill -0 "$(cat "$work/tool.pid")" 2>/dev/null && fail "SIG$sig during $args: the codec tool still runs"
        kill "$(cat "$work/tool.pid")" 2>/dev/null
        rm -rf signalled "$work/tool.pid"
        [ "$(cat SkillGrpKept.dat)" = "keep me" ] || fail "SIG$sig during $args changed the output"
        only_files plain.dat SkillGrp.dat SkillGrp.csv SkillGrp.tsv SkillGrpNumber.csv SkillGrpKept.dat out.txt err.txt
    done
done

# A stop signal just after the output was replaced changes nothing of the status: the command is
# done, and a script must not take the old file for the one there.
for args in "export SkillGrp.dat SkillGrpKept.csv" "import SkillGrp.csv SkillGrpKept.dat" \
    "--plain import SkillGrp.csv SkillGrpKept.dat"; do
    cp SkillGrpKept.dat kept.copy
    out=${args##* }
    # shellcheck disable=SC2086
    SKILLTABLE_TERM_AFTER_MOVE=$out "$bin/skilltable_faultnew" $args >out.txt 2>err.txt
    status=$?
    [ "$status" -eq 0 ] || fail "SIGTERM just after $args replaced its output: exit $status, $(cat err.txt)"
    cmp -s "$out" kept.copy && fail "SIGTERM just after $args: the output was not replaced"
    rm -f SkillGrpKept.csv && mv kept.copy SkillGrpKept.dat
done
only_files plain.dat SkillGrp.dat SkillGrp.csv SkillGrp.tsv SkillGrpNumber.csv SkillGrpKept.dat out.txt err.txt

# Installed (its folder not writable), the tool is looked for in the user's data folder first,
# as the window looks for it; run as another user when the tests run as root, whom no folder
# stops.
if [ "$(id -u)" -eq 0 ]; then as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups); else as_user=(); fi
mkdir -p installed/bin home/.local/share/skilleditor user
cp "$tool" installed/bin/ && cp "$bin/l2encdec.exe" home/.local/share/skilleditor/
cp SkillGrp.dat user/
chmod 555 installed/bin
if [ "$(id -u)" -eq 0 ]; then chown -R 65534:65534 home user && chmod 755 "$work" "$work/grp"; fi
expect 0 "" -- env -u XDG_DATA_HOME HOME="$work/grp/home" "${as_user[@]}" installed/bin/skilltable export \
    user/SkillGrp.dat user/SkillGrp.csv
cmp -s SkillGrp.csv user/SkillGrp.csv || fail "the installed tool did not find the codec tool in the data folder"
# A relative XDG_DATA_HOME is not a place to look in: another user may own the current folder.
mkdir -p user/relative/skilleditor && cp "$bin/l2encdec.exe" user/relative/skilleditor/ && rm -f user/SkillGrp.csv
mv home/.local/share/skilleditor/l2encdec.exe home/.local/share/skilleditor/moved.exe
(cd user && expect 6 "Unable to open file." -- env XDG_DATA_HOME=relative HOME="$work/grp/home" "${as_user[@]}" \
    ../installed/bin/skilltable export SkillGrp.dat SkillGrp.csv)
chmod -R u+w installed && rm -rf installed home user

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "skilltable: all checks passed"
