# The bash completion of both programs, with the two bash-completion helpers it
# uses stubbed, so that the test needs bash only.
#   CompletionTest.bash COMPLETION_DIR LUMIVEX_CONVERT LUMIVEX_IDE
set -u
Dir=$1
Convert=$2
Ide=$3
Failures=0

_init_completion() {
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    words=("${COMP_WORDS[@]}")
    cword=$COMP_CWORD
    split=false
}
_filedir() { COMPREPLY=("<files${1:+ $1}>"); }
compopt() { :; }

source "$Dir/lumivex-ide"
source "$Dir/lumivex-convert"

# expect FUNCTION "WORDS..." "OFFERED..." : completing the last word offers that.
expect() {
    local Function=$1 Expected=$3
    read -ra COMP_WORDS <<<"$2"
    [[ $2 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    "$Function"
    local Got="${COMPREPLY[*]}"
    if [[ $Got != "$Expected" ]]; then
        echo "completing '$2': got '$Got', expected '$Expected'" >&2
        Failures=$((Failures + 1))
    fi
}

expect _lumivex_ide "lumivex-ide " "run shell"
expect _lumivex_ide "lumivex-ide r" "run"
expect _lumivex_ide "lumivex-ide --" "--echo --strict --package-dir --columns --help --version"
expect _lumivex_ide "lumivex-ide --package-dir " "<files -d>"
expect _lumivex_ide "lumivex-ide --package-dir lib run " "<files ide>"
expect _lumivex_ide "lumivex-ide --echo run a.ide " "<files ide>"
expect _lumivex_ide "lumivex-ide --strict sh" "shell"
# Options may follow the command; "-" is a file, standard input.
expect _lumivex_ide "lumivex-ide run a.ide --s" "--strict"
expect _lumivex_ide "lumivex-ide run -" "<files ide>"
expect _lumivex_ide "lumivex-ide run -- --e" "<files ide>"
expect _lumivex_ide "lumivex-ide shell --" "--echo --strict --package-dir --columns"
# A number of columns is not completed, and the command after it is found.
expect _lumivex_ide "lumivex-ide --columns " ""
expect _lumivex_ide "lumivex-ide --col 50 sh" "shell"
expect _lumivex_ide "lumivex-ide --columns 50 run a.ide --c" "--columns"
expect _lumivex_ide "lumivex-ide shell " ""
expect _lumivex_ide "lumivex-ide shell --package-dir " "<files -d>"
# Shortened options, as the program takes them.
expect _lumivex_ide "lumivex-ide --pack " "<files -d>"
expect _lumivex_ide "lumivex-ide --pack lib run " "<files ide>"
expect _lumivex_ide "lumivex-ide --e sh" "shell"
# The subcommands and options are the program's own, as its --help lists them.
IdeHelp=$("$Ide" --help)
Subcommands=$(sed -n 's/^.*lumivex-ide \[OPTIONS\] \([a-z][a-z]*\).*$/\1/p' <<<"$IdeHelp" | sort | xargs)
Options=$(sed -n '/^Options:$/,/^$/p' <<<"$IdeHelp" | sed -n 's/^  \(-[^ ]*\( -[^ ]*\)*\).*$/\1/p' |
    tr ', ' '\n\n' | grep '^-' | sort | xargs)
[[ -n $Subcommands && -n $Options ]] ||
    { echo "no subcommands or options in lumivex-ide --help" >&2; Failures=$((Failures + 1)); }
# expect_set FUNCTION "WORDS..." "OFFERED..." : the same offers in any order.
expect_set() {
    local Sorted
    Sorted=$(tr ' ' '\n' <<<"$3" | sort | xargs)
    read -ra COMP_WORDS <<<"$2"
    [[ $2 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    "$1"
    local Got
    Got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | xargs)
    if [[ $Got != "$Sorted" ]]; then
        echo "completing '$2': got '$Got', the program lists '$Sorted'" >&2
        Failures=$((Failures + 1))
    fi
}
expect_set _lumivex_ide "lumivex-ide " "$Subcommands"
expect_set _lumivex_ide "lumivex-ide -" "$Options"

expect _lumivex_convert "lumivex-convert " "unquote datetime"
expect _lumivex_convert "lumivex-convert --locale de-DE " "unquote datetime"
expect _lumivex_convert "lumivex-convert unquote --" "--help --version --lf"
expect _lumivex_convert "lumivex-convert datetime --l" "--locale --long-time"
expect _lumivex_convert "lumivex-convert unquote x" ""
# Shortened options, as the program takes them.
expect _lumivex_convert "lumivex-convert --loc " "en-US en-GB de-DE fr-FR ja-JP"
expect _lumivex_convert "lumivex-convert --short yyyy " "unquote datetime"
expect _lumivex_convert "lumivex-convert --lon=hh datetime " ""
# The locale names are the program's own.
Locales=$("$Convert" --help | sed -n 's/^ *\(en-US, .*\)$/\1/p' | sed 's/, / /g')
[[ -n $Locales ]] || { echo "no locale list in lumivex-convert --help" >&2; Failures=$((Failures + 1)); }
expect _lumivex_convert "lumivex-convert --locale " "$Locales"

exit $((Failures > 0))
