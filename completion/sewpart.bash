# bash completion for sewpart                                      -*- shell-script -*-
#
# sewpart [options] firstpart: -filename name, -interactive, -info. An option may be given as
# any leading part of its name that is at least as long as its minimum: two characters for
# -filename and -interactive (-i and -in select -interactive), three for -info. The last
# argument is the first part of a set: a file whose name ends in 01.spt, or in 01 for a source
# that had no extension, but not part 101, 201, ... 1001, ... of a set of more than 100 parts
# (REPORT101.spt beside REPORT100.spt). --help, -h, -? and --version are offered only as the
# sole argument.

# True when $1, a name ending in 01 before its extension $2, is part x01 of a larger set: the
# character before the 01 is a digit, and the part x00 of the same set stands beside it.
_sewpart_later_part() {
  local stem=${1%01"$2"}
  [[ $stem == *[0-9] && -e ${stem}00$2 ]]
}

# True when $1 is a spelling of option $2: a leading part of it, at least $3 characters long.
_sewpart_spells() {
  [[ ${#1} -ge $3 && $2 == "$1"* ]]
}

_sewpart() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local i=1
  # Walk the words before the cursor; -filename takes the next word, whatever it looks like.
  while ((i < COMP_CWORD)); do
    if _sewpart_spells "${COMP_WORDS[i]}" -filename 2; then
      if ((i + 1 == COMP_CWORD)); then
        # The name of the rebuilt file: any file name.
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        return 0
      fi
      ((i += 2))
    else
      ((i += 1))
    fi
  done

  COMPREPLY=()
  if [[ $cur == -* ]]; then
    local options="-filename -interactive -info -repair"
    ((COMP_CWORD == 1)) && options+=" --help -h -? --version"
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    return 0
  fi
  # First parts, and directories to look for them in.
  compopt -o filenames 2>/dev/null
  local name
  mapfile -t COMPREPLY < <(
    compgen -d -- "$cur"
    compgen -f -X '!*01.spt' -- "$cur" | while IFS= read -r name; do
      _sewpart_later_part "$name" .spt || printf '%s\n' "$name"
    done
    compgen -f -X '!*01' -- "$cur" | while IFS= read -r name; do
      _sewpart_later_part "$name" "" || printf '%s\n' "$name"
    done
  )
  return 0
}

complete -F _sewpart sewpart
