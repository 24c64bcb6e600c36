# Shared set-up of the project's scripts: installs the Debian packages the build,
# the tests and the example run need when they are missing.
# ccache lets repeated builds of several checkouts reuse objects (paths taken relative).
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
TUPEX_PACKAGES=(ccache cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev libccp4-data
                r-base-core r-cran-mass tm-align clang libclang-rt-dev llvm python3 python3-gemmi gemmi pkgconf
                python3-biopython python3-markdown-it acl)

tupex_install_packages() {
    local missing=()
    for pkg in "${TUPEX_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done
    if ((${#missing[@]})); then
        local sudo=""
        [[ $(id -u) -eq 0 ]] || sudo="sudo"
        $sudo apt-get update
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
    fi
}
