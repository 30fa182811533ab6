# SPDX-License-Identifier: MIT
# Completion for quillscope, quillscope-sim and wxQuillscope, for bash and (through zsh's
# bashcompinit, see _quillscope) for zsh; installed once under each program's name.
# The options are each program's own --help, read when a completion is first asked for, so that
# they stay those of the installed program; an option that takes a value is one whose help
# line names it in capitals ("-f, --format FORMAT"). The values of a few options, the ports
# (as `quillscope --list` gives them), the baud rates and the files each place takes are known
# here. Plain bash: no bash-completion helpers, so that zsh can run it too.

# Each program's --help, digested: a line per option, "1" or "0" (takes a value or not), then
# its names.
declare -gA _quillscope_help

# _quillscope_options PROGRAM [SUBCOMMAND]: sets _quillscope_all (every option) and
# _quillscope_valued (those that take a value) for PROGRAM (or its subcommand), from its --help,
# read once per program and shell.
_quillscope_options() {
    if [[ -z ${_quillscope_help[$*]:-} ]]; then
        _quillscope_help[$*]=$(command "$@" --help 2>/dev/null | awk '
            /^ +-/ {
                n = split($0, word, /[ ,]+/); takes = 0; names = ""
                for (i = 1; i <= n; i++) {
                    if (word[i] == "") continue
                    if (word[i] ~ /^-/) { names = names " " word[i]; continue }
                    takes = (word[i] ~ /^[A-Z][A-Z]*$/); break
                }
                print takes names
            }')
    fi
    _quillscope_all=$(printf '%s\n' "${_quillscope_help[$*]}" | cut -d' ' -f2- | tr ' ' '\n')
    _quillscope_valued=$(printf '%s\n' "${_quillscope_help[$*]}" | sed -n 's/^1 //p' | tr ' ' '\n')
}

# _quillscope_files PATTERN...: COMPREPLY gets the folders and the files matching a pattern
# (all files without one) that begin with the current word.
_quillscope_files() {
    local current=$1 pattern
    shift
    local IFS=$'\n'
    if [[ $# -eq 0 ]]; then
        COMPREPLY+=($(compgen -f -- "$current"))  # the folders too
    else
        COMPREPLY+=($(compgen -d -- "$current"))
        for pattern in "$@"; do
            COMPREPLY+=($(compgen -f -X "!$pattern" -- "$current"))
        done
    fi
}

# _quillscope_positional OPTIONS_WITH_VALUES: the words before the current one that are no
# option and no option's value, in _quillscope_words; _quillscope_options_end is 1 after "--".
_quillscope_positional() {
    local i word skip=0 options_end=0
    _quillscope_words=()
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if ((skip)); then skip=0; continue; fi
        if ((!options_end)) && [[ $word == -- ]]; then options_end=1; continue; fi
        if ((!options_end)) && [[ $word == -* ]]; then
            [[ $word != *=* && $'\n'$1$'\n' == *$'\n'"$word"$'\n'* ]] && skip=1
            continue
        fi
        _quillscope_words+=("$word")
    done
    _quillscope_options_end=$options_end
}

# quillscope compare [options] A B [include file...]: two runs, then headers.
_quillscope_compare() {  # program current previous
    local program=$1 current=$2 previous=$3
    _quillscope_options "$program" compare
    local IFS=$'\n'
    case $previous in
        -f | --format) COMPREPLY=($(compgen -W $'text\njsonl' -- "$current")); return ;;
    esac
    [[ $'\n'$_quillscope_valued$'\n' == *$'\n'"$previous"$'\n'* ]] && return
    _quillscope_positional "$_quillscope_valued"
    if [[ $current == -* ]] && ((!_quillscope_options_end)); then
        COMPREPLY=($(compgen -W "$_quillscope_all" -- "$current"))
        return
    fi
    # The first positional word is "compare" itself.
    if ((${#_quillscope_words[@]} <= 2)); then
        _quillscope_files "$current" '*.qscap' '*.trace'
    else
        _quillscope_files "$current" '*.h'
    fi
}

_quillscope() {
    local program=${COMP_WORDS[0]} current=${COMP_WORDS[COMP_CWORD]}
    local previous=${COMP_WORDS[COMP_CWORD - 1]:-}
    COMPREPLY=()
    if [[ ${program##*/} == quillscope && ${COMP_WORDS[1]:-} == compare ]] && ((COMP_CWORD > 1))
    then
        _quillscope_compare "$program" "$current" "$previous"
        return
    fi
    _quillscope_options "$program"
    # Words, values and names are split at line ends only (file names may hold spaces).
    local IFS=$'\n'
    case $previous in
        -f | --format)
            COMPREPLY=($(compgen -W $'text\njsonl\ncsv\ntrace\nhex' -- "$current"))
            return
            ;;
        -t | --timestamps)
            COMPREPLY=($(compgen -W $'relative\nwall\ndelta\nlocal' -- "$current"))
            return
            ;;
        --real32 | --real64) COMPREPLY=($(compgen -W $'ieee\nfixed' -- "$current")); return ;;
    esac
    if [[ $'\n'$_quillscope_valued$'\n' == *$'\n'"$previous"$'\n'* ]]; then
        case $previous in
            -r | --record | -l | --link | --log) _quillscope_files "$current" ;;
        esac
        return
    fi
    _quillscope_positional "$_quillscope_valued"
    if [[ $current == -* ]] && ((!_quillscope_options_end)); then
        COMPREPLY=($(compgen -W "$_quillscope_all" -- "$current"))
        return
    fi
    local count=${#_quillscope_words[@]}
    case ${program##*/} in
        quillscope)
            local port=${_quillscope_words[0]:-}
            if ((count == 0)); then
                # The subcommand, the ports present, then captures (and folders to find them in).
                COMPREPLY=($(compgen -W "compare"$'\n'"$(command "$program" --list 2>/dev/null |
                    cut -f1)" -- "$current"))
                _quillscope_files "$current" '*.qscap'
            elif ((count == 1)) && [[ $port != dongle* && $port != *.qscap ]]; then
                COMPREPLY=($(compgen -W "$(printf '%s\n' 9600 19200 38400 57600 115200 230400 \
                    460800 921600 1000000 2000000 3000000)" -- "$current"))
            else
                _quillscope_files "$current" '*.h'
            fi
            ;;
        wxQuillscope) ((count == 0)) && _quillscope_files "$current" '*.trace' '*.qscap' ;;
        *) ((count == 0)) && _quillscope_files "$current" ;;
    esac
}

complete -o filenames -F _quillscope quillscope quillscope-sim wxQuillscope
