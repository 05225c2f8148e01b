# Bash completion of ov5pro: its commands and options, file names where a
# FILE goes, the field names of the assignments after `set FILE` and
# `copy SOURCE FILE`, and after NAME= the option texts and colour pairs of
# the settings chosen from a list. It needs bash alone, not the
# bash-completion package.

_ov5pro_commands=(show check diff set copy new help)

# The settings' names and texts, filled in by the build from the catalogue
# that the programs are built from.
# @SETTINGS@

# The words of the command line up to the cursor, with the words that bash
# splits at "=" and ":" (NAME=VALUE, --from=LIST, C:) joined again:
# _ov5pro_words_before and _ov5pro_word, the current one.
_ov5pro_split() {
  local i word
  _ov5pro_words_before=()
  _ov5pro_word=
  local joined=()
  local glue=0
  for ((i = 0; i <= COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if ((${#joined[@]} > 0)) && { ((glue)) || [[ $word == [=:] ]]; }; then
      joined[${#joined[@]} - 1]+=$word
    else
      joined+=("$word")
    fi
    glue=0
    [[ $word == [=:] ]] && glue=1
  done
  _ov5pro_word=${joined[${#joined[@]} - 1]}
  _ov5pro_words_before=("${joined[@]:0:${#joined[@]}-1}")
}

# The part of `word` up to its last "=" or ":" where bash splits words at
# them: bash leaves it in place and completes what follows.
_ov5pro_kept() {
  local breaks=
  [[ $COMP_WORDBREAKS == *=* ]] && breaks+='='
  [[ $COMP_WORDBREAKS == *:* ]] && breaks+=':'
  _ov5pro_kept_part=
  [[ -n $breaks ]] && _ov5pro_kept_part=${1%"${1##*[$breaks]}"}
}

# The candidates that begin with what `word` holds after `prefix`
# (backslashes and quotes taken off, letters in any case), each quoted as
# one word behind the prefix, less the part that bash leaves in place.
_ov5pro_reply() {
  local word=$1 prefix=$2 candidate quoted
  shift 2
  local plain=${word#"$prefix"}
  plain=${plain//\\/}
  plain=${plain//\'/}
  plain=${plain//\"/}
  _ov5pro_kept "$word"
  for candidate in "$@"; do
    [[ ${candidate^^} == "${plain^^}"* ]] || continue
    printf -v quoted '%q' "$candidate"
    quoted=$prefix$quoted
    COMPREPLY+=("${quoted#"$_ov5pro_kept_part"}")
  done
}

# File names, as bash completes them, for what follows the kept part.
_ov5pro_files() {
  compopt -o filenames 2>/dev/null
  _ov5pro_kept "$1"
  local IFS=$'\n'
  COMPREPLY+=($(compgen -f -- "${1#"$_ov5pro_kept_part"}"))
}

# NAME=, or NAME=VALUE from the setting's texts; no space after a name.
_ov5pro_assignment() {
  local word=$1
  if [[ $word == *=* ]]; then
    local IFS=$'\n'
    local values=($(_ov5pro_values "${word%%=*}"))
    _ov5pro_reply "$word" "${word%%=*}=" "${values[@]}"
    return
  fi
  compopt -o nospace 2>/dev/null
  local field names=()
  for field in "${_ov5pro_fields[@]}"; do names+=("$field="); done
  _ov5pro_reply "$word" "" "${names[@]}"
}

_ov5pro() {
  COMPREPLY=()
  _ov5pro_split
  local word=$_ov5pro_word
  local -a before=("${_ov5pro_words_before[@]}")
  local command= operands=0 i after_from=0 after_wait=0
  for ((i = 1; i < ${#before[@]}; i++)); do
    local w=${before[i]}
    if ((after_from || after_wait)); then
      after_from=0 after_wait=0
    elif [[ $w == --from ]]; then
      after_from=1
    elif [[ $w == --wait ]]; then
      after_wait=1
    elif [[ $w == -?* ]]; then
      :
    elif [[ -z $command ]]; then
      command=$w
    else
      ((operands++))
    fi
  done
  if ((after_from)) || [[ $word == --from=* ]]; then
    _ov5pro_files "$word"
    return
  fi
  # A number of seconds: nothing to offer.
  if ((after_wait)) || [[ $word == --wait=* ]]; then
    return
  fi
  if [[ $word == -* ]]; then
    local options
    case $command in
      "") options=(--help --version) ;;
      show) options=(--json --help) ;;
      set | copy) options=(-n --dry-run --from --wait --help) ;;
      new) options=(--force --wait --help) ;;
      *) options=(--help) ;;
    esac
    _ov5pro_reply "$word" "" "${options[@]}"
    return
  fi
  case $command in
    "" | help)
      [[ -z $command ]] || ((operands == 0)) && _ov5pro_reply "$word" "" "${_ov5pro_commands[@]}"
      ;;
    show | check | new) ((operands == 0)) && _ov5pro_files "$word" ;;
    diff) ((operands < 2)) && _ov5pro_files "$word" ;;
    set)
      if ((operands == 0)); then _ov5pro_files "$word"; else _ov5pro_assignment "$word"; fi
      ;;
    copy)
      if ((operands < 2)); then _ov5pro_files "$word"; else _ov5pro_assignment "$word"; fi
      ;;
  esac
  return 0
}

complete -F _ov5pro ov5pro
