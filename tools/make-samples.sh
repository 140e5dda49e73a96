#!/usr/bin/env bash
# Makes encoded sample tables for trying the editor:
#   make-samples.sh <bin-dir> <out-dir> [rows]
# writes <out-dir>/SkillName-e.dat, SkillGrp.dat and SkillSoundGrp.dat (default 3000 rows each),
# and SkillName-ru.dat, a localized client's table with Russian and Korean texts, with
# <bin-dir>/samplemaker and <bin-dir>/l2encdec.exe. Quiet on success. Does nothing when the
# three files already exist and are newer than both tools.
set -euo pipefail

die() {
  printf 'make-samples.sh: %s\n' "$1" >&2
  exit 1
}

[[ $# -ge 2 && $# -le 3 ]] || die "usage: make-samples.sh <bin-dir> <out-dir> [rows]"
bin_dir=$1
out_dir=$2
rows=${3:-3000}
[[ $rows =~ ^[0-9]+$ ]] || die "rows must be a whole number, got '$rows'"

maker=$bin_dir/samplemaker
codec=$bin_dir/l2encdec.exe
for tool in "$maker" "$codec"; do
  [[ -f $tool && -x $tool ]] || die "'$tool' not found or not executable"
done

kinds=(name grp sound name-local)
outputs=(SkillName-e.dat SkillGrp.dat SkillSoundGrp.dat SkillName-ru.dat)

up_to_date=1
for name in "${outputs[@]}"; do
  file=$out_dir/$name
  if [[ ! -f $file || ! $file -nt $maker || ! $file -nt $codec ]]; then
    up_to_date=0
  fi
done
if ((up_to_date)); then
  exit 0
fi

mkdir -p -- "$out_dir"
work=$(mktemp -d "${TMPDIR:-/tmp}/make-samples.XXXXXX")
trap 'rm -rf -- "$work"' EXIT

for i in "${!kinds[@]}"; do
  plain=$work/${kinds[i]}.plain
  "$maker" "${kinds[i]}" "$rows" "$plain"
  # The codec tool writes through a temporary file, so a failure leaves no partial output.
  "$codec" -e 413 "$plain" "$out_dir/${outputs[i]}"
done
