# The usage of the script that sources this file, and its answer to a call it cannot serve.
# The usage is the comment block below the script's first line; a script handles -h and
# --help and refuses other options before it builds or writes anything.
usage_script=$(realpath "$0")

# Prints the comment block at the top of the script, without its comment marks.
usage() {
    sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$usage_script"
}

# Refuses the call with a sentence and the usage on standard error, status 2.
refuse_call() {
    echo "$(basename "$usage_script"): $*" >&2
    usage >&2
    exit 2
}

# Answers -h or --help with the usage and refuses any other option among the arguments.
answer_options() {
    local argument
    for argument in "$@"; do
        case $argument in
            -h | --help) usage; exit 0 ;;
            -*) refuse_call "unknown option $argument" ;;
        esac
    done
}
