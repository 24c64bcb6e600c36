# Shared set-up of the project's scripts: installs the Debian packages the build,
# the tests and the example run need when they are missing.
# ccache lets repeated builds of several checkouts reuse objects (paths taken relative).
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
TUPEX_PACKAGES=(ccache cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev libccp4-data
                r-base-core r-cran-mass tm-align clang libclang-rt-dev llvm python3 python3-gemmi gemmi pkgconf
                python3-biopython python3-markdown-it acl)

# How long the install waits for another package manager (unattended upgrades in a new
# machine's first minutes, apt-get in another terminal) to release the package locks.
TUPEX_LOCK_WAIT_S=600

# Runs apt-get with the arguments as root (through sudo otherwise), without questions, and
# returns its status. apt-get waits for the package system's lock itself
# (DPkg::Lock::Timeout), printing what it waits for; it does not wait for the locks of the
# package lists and of the downloads, so a run refused one is tried again every 5 seconds,
# which is said once; tupex_apt_lock_held is set when such a lock was still held at the end
# of the wait. apt-get runs in the C locale with no LANGUAGE list, so that its messages are
# the untranslated ones recognised here, whatever language the caller reads.
# tupex_sudo_failed is set when sudo is needed and missing (apt-get is not run then) or
# refused to run apt-get.
tupex_apt_get() {
    local sudo="" errors status held waiting="" deadline=$((SECONDS + TUPEX_LOCK_WAIT_S))
    tupex_apt_lock_held="" tupex_sudo_failed=""
    if [[ $(id -u) -ne 0 ]]; then
        sudo="sudo"
        if ! command -v sudo >/dev/null; then
            tupex_sudo_failed=1
            return 127
        fi
    fi
    while true; do
        # Standard output goes where it goes; standard error is kept, to be told apart.
        status=0
        errors=$($sudo env -u LANGUAGE LC_ALL=C DEBIAN_FRONTEND=noninteractive \
                 apt-get -o DPkg::Lock::Timeout="$TUPEX_LOCK_WAIT_S" "$@" 2>&1 >&3) || status=$?
        if ((status == 0)) || [[ $errors != *"Could not get lock"* ]]; then
            break
        fi
        if ((SECONDS >= deadline)); then
            tupex_apt_lock_held=1
            break
        fi
        if [[ -z $waiting ]]; then
            waiting=1
            held=${errors#*Could not get lock }
            echo "Waiting up to $((TUPEX_LOCK_WAIT_S / 60)) minutes for the package lock ${held%%$'\n'*}" >&2
        fi
        sleep 5
    done 3>&1
    [[ -z $errors ]] || printf '%s\n' "$errors" >&2
    # sudo ends with status 1 when it refuses (a wrong password three times, a user it does
    # not know, no terminal to ask on), not every refusal said on standard error nor in a
    # line that begins "sudo: "; apt-get ends with 0 or 100, and env with 125 to 127.
    if [[ -n $sudo ]] && ((status == 1)); then
        tupex_sudo_failed=1
    fi
    return "$status"
}

# Installs the packages of TUPEX_PACKAGES that are missing. An update of the package lists
# that fails otherwise than on a held lock (one package source among several that cannot be
# reached or whose key expired: apt-get then ends with status 100, having updated the
# others) is said, and the install goes on from the lists the machine has, failing by itself
# with apt-get's message where a package cannot be found there. A lock still held after the
# wait ends the set-up there, once; so does sudo missing or refusing, said after sudo's own
# message, so that the password is not asked for again.
tupex_install_packages() {
    local missing=() status=0
    for pkg in "${TUPEX_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done
    if ((${#missing[@]})); then
        tupex_apt_get update || status=$?
        if ((status != 0)) && [[ -z $tupex_apt_lock_held$tupex_sudo_failed ]]; then
            echo "updating the package lists failed; installing from the lists this machine has" >&2
            status=0
        fi
        if ((status == 0)); then
            tupex_apt_get install -y --no-install-recommends "${missing[@]}" || status=$?
        fi
        if [[ -n $tupex_sudo_failed ]]; then
            echo "the set-up needs root or sudo to install the missing packages: ${missing[*]}" >&2
        fi
        return "$status"
    fi
}
