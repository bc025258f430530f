# bash completion for cutpart                                      -*- shell-script -*-
#
# cutpart [options] filename: -filesize K, -path directory, -interactive, -checksum, -recovery N.
# An option
# may be given as any leading part of its name of at least two characters (-f, -fi, ...,
# -filesize), so a value is expected after any of those spellings. --help, -h, -? and
# --version are offered only as the sole argument.

# True when $1 is a spelling of option $2: a leading part of it, at least $3 characters long.
_cutpart_spells() {
  [[ ${#1} -ge $3 && $2 == "$1"* ]]
}

_cutpart() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local i=1 word value_of=
  # Walk the words before the cursor; an option that takes a value takes the next word,
  # whatever it looks like.
  while ((i < COMP_CWORD)); do
    word=${COMP_WORDS[i]}
    if _cutpart_spells "$word" -filesize 2 || _cutpart_spells "$word" -path 2 ||
      _cutpart_spells "$word" -recovery 2; then
      if ((i + 1 == COMP_CWORD)); then
        value_of=$word
        break
      fi
      ((i += 2))
    else
      ((i += 1))
    fi
  done

  COMPREPLY=()
  if [[ -n $value_of ]]; then
    if _cutpart_spells "$value_of" -path 2; then
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -d -- "$cur")
    fi
    # -filesize takes a number of K (1 to 32767), -recovery a count (1 to 99): nothing to offer.
    return 0
  fi
  if [[ $cur == -* ]]; then
    local options="-filesize -path -interactive -checksum -recovery"
    ((COMP_CWORD == 1)) && options+=" --help -h -? --version"
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    return 0
  fi
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  return 0
}

complete -F _cutpart cutpart
