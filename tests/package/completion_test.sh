#!/usr/bin/env bash
# The bash completion of sumbra-cli, called as bash calls it: COMP_WORDS and COMP_CWORD set,
# the function run, COMPREPLY compared. Usage: completion_test.sh COMPLETION_FILE
set -uo pipefail
completion=$1
source "$completion"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data/sub dir" "$work/data/other"
: >"$work/data/nightly.txt"
# A settings file as users keep them: Shift-JIS with CR LF, a Japanese folder name, the
# section name and one letter in lower case, and a letter in another section that is no drive.
printf '[Option]\r\nFileAttri=32\r\n[drives]\r\ns=/srv/作業\r\nD = /mnt/backup\r\n[Directory]\r\nR=C:\\\r\n' |
  iconv -f UTF-8 -t CP932 >"$work/Sumbra.ini"
cd "$work/data"

failures=0
# check "WORDS" CWORD "EXPECTED" (both sides sorted, one entry a line, joined with |)
check() {
  local words=$1 cword=$2 expected=$3
  read -r -a COMP_WORDS <<<"$words"
  [[ $words == *' ' ]] && COMP_WORDS+=("")
  COMP_CWORD=$cword
  COMPREPLY=()
  _sumbra_cli
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | paste -sd'|')
  if [[ $got != "$expected" ]]; then
    echo "FAIL: [$words] cword $cword: expected '$expected', got '$got'"
    failures=$((failures + 1))
  fi
}

# check_line "LINE" "EXPECTED": the line completed at its end with the words bash makes of it,
# which it parts at = and : too (S=/x is S, = and /x); a quoted word stays whole.
check_line() {
  local line=$1 expected=$2 token
  local -a blank_parted
  read -r -a blank_parted <<<"$line"
  COMP_WORDS=()
  for token in "${blank_parted[@]}"; do
    if [[ $token == [\'\"]* ]]; then
      COMP_WORDS+=("$token")
    else
      mapfile -t -O "${#COMP_WORDS[@]}" COMP_WORDS < <(grep -oE '[=:]+|[^=:]+' <<<"$token")
    fi
  done
  [[ $line == *' ' ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  _sumbra_cli
  unset COMP_LINE COMP_POINT
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | paste -sd'|')
  if [[ $got != "$expected" ]]; then
    echo "FAIL: [$line] as bash parts it (${COMP_WORDS[*]}): expected '$expected', got '$got'"
    failures=$((failures + 1))
  fi
}

ini="$work/Sumbra.ini"
check "sumbra-cli " 1 "--help|--version|exec|list|run|runs|undo"
check "sumbra-cli l" 1 "list"
check "sumbra-cli undo -" 2 ""
check "sumbra-cli exec --" 2 "--answer|--drive|--dry-run|--format|--help|--ini|--keep|--no-keep|--quiet|--real|--virtual"
check "sumbra-cli exec -" 2 "--answer|--drive|--dry-run|--format|--help|--ini|--keep|--no-keep|--quiet|--real|--virtual|-n|-q"
check "sumbra-cli list --s" 2 "--sort"
check "sumbra-cli run --answer " 3 "all|cancel|no|yes"
check "sumbra-cli list --format t" 3 "text|tsv"
check "sumbra-cli list --sort " 3 "date|name|size"
check "sumbra-cli list --mask " 3 ""
# Drive roots from the settings file (S and D, not the R of [Directory]), host folders beside.
check "sumbra-cli list --ini $ini " 4 'D:\\|S:\\|other|sub dir'
check "sumbra-cli list --ini $ini s" 4 'S:\\|sub dir'
check "sumbra-cli run --ini=$ini n" 3 'nightly.txt'
check "sumbra-cli run --ini=$ini " 3 'D:\\|S:\\|nightly.txt|other|sub dir'
# Letters mapped with --drive count too, each letter once.
check "sumbra-cli run --drive Q=/tmp --drive s=/tmp --ini $ini " 8 'D:\\|Q:\\|S:\\|nightly.txt|other|sub dir'
# A --drive value offers its letter only when it starts with one: a star or a question mark
# (quoted or not) is no letter and must never be expanded into the names of this folder.
check "sumbra-cli list --drive * " 4 "other|sub dir"
check "sumbra-cli list --drive '*' " 4 "other|sub dir"
check "sumbra-cli list --drive *=/tmp " 4 "other|sub dir"
check "sumbra-cli run --drive ?=/tmp --drive \"[a-z]=/tmp\" " 6 "nightly.txt|other|sub dir"
check "sumbra-cli run --drive 'q=/tmp' " 4 'Q:\\|nightly.txt|other|sub dir'
# As bash hands the words over: a --drive value and an --ini=FILE come in parts.
check_line "sumbra-cli run --drive Q=/tmp " 'Q:\\|nightly.txt|other|sub dir'
check_line "sumbra-cli list --drive=q=/tmp --drive=* " 'Q:\\|other|sub dir'
check_line "sumbra-cli list --ini=$ini q" ''
check_line "sumbra-cli list --ini=$ini --drive 'Q=/my dir' " 'D:\\|Q:\\|S:\\|other|sub dir'
check_line "sumbra-cli run --drive *=/tmp --drive T=* " 'T:\\|nightly.txt|other|sub dir'
# Without a settings file, or with one that cannot be read, only host paths.
check "sumbra-cli list " 2 "other|sub dir"
check "sumbra-cli list --ini $work/missing.ini " 4 "other|sub dir"
# The command word is found after options, and option values are never taken for it.
check "sumbra-cli --drive list " 3 "--help|--version|exec|list|run|runs|undo"
check "sumbra-cli run --ini " 3 "nightly.txt|other|sub dir"

((failures == 0)) && echo "all completion cases passed"
exit $((failures > 0))
