#!/usr/bin/env bash
# Installs a built tree into a temporary prefix, then configures, builds and runs two
# clients of the programming interface against that prefix alone: the example client,
# one that holds workspaces of different parameter files at once and uses them from
# several threads, and one that misuses every call as a new user might (bad values,
# empty and damaged inputs, workspaces deleted twice, fork() while a thread computes,
# many workspaces under a small limit of open files), one whose process the library must
# leave as it is (its random sequence, its umask while another thread creates files, its
# signals under a file-size limit, with a FIFO or its own std::cout whose reader has gone,
# and those another process sends while the library writes), and two plugins
# that each link the library, one unloaded while the other goes on, then loaded again
# afresh. Also checks the package around them: its version, the pkg-config file
# with a client built by plain compiler commands that defines helpers under names the
# library uses inside and one that takes chi differences and distances in float and
# double, the install component of the interface alone, and the
# installation moved elsewhere (Tupex4 and a client run from another folder).
# Everything it makes lies in one temporary folder, removed at the end.
# Usage: scripts/install_check.sh [build folder, default build/release]
set -euo pipefail
source "$(dirname "$0")/usage.sh"
answer_options "$@"
(($# <= 1)) || refuse_call "one build folder at most, not $#"
build=$(realpath -m "${1:-$(dirname "$0")/../build/release}")
[[ -f $build/tupex4.pc ]] || refuse_call "$build is no configured and built folder of this tree (it holds no tupex4.pc)"
cd "$(dirname "$0")/.."

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
structure=$(realpath ../shared/data/bench/dev/1CRN.pdb)
version=$(sed -n 's/^Version: //p' "$build/tupex4.pc")

fail() {
    echo "install check: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$scratch/prefix"
cmake -S examples/interface_client -B "$scratch/client" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_PREFIX_PATH="$scratch/prefix"
cmake --build "$scratch/client"
"$scratch/client/interface_client" "$scratch/prefix/bin/Tupex4.ini" \
    ../shared/data/bench/dev/1CRN.pdb "$scratch/1CRN.workspace"
# A misspelt parameter file, run from a folder that holds the library the built-in
# parameters name and from one without it, where the call fails after the warning: either
# way the client learns from the library's warning that the file was not read, and stops.
mkdir -p "$scratch/misspelt/with_library" "$scratch/misspelt/without_library"
ln -s "$scratch/prefix/bin/bbDepRotLib.bin" "$scratch/misspelt/with_library/bbDepRotLib.bin"
for folder in with_library without_library; do
    run=$scratch/misspelt/$folder
    status=0
    (cd "$run" && "$scratch/client/interface_client" Tupex4.inx "$structure" ws) > "$run.out" 2> "$run.err" ||
        status=$?
    [[ $status == 1 ]] ||
        fail "the example client ended with status $status without its parameter file ($folder): $(cat "$run.out" "$run.err")"
    grep -q 'Parameter file "Tupex4.inx" was not read (No such file or directory)' "$run.err" ||
        fail "the example client did not say that its parameter file was not read ($folder): $(cat "$run.err")"
    [[ $(tail -n 1 "$run.err") == "Stopped: the parameter file Tupex4.inx was not taken as it stands"* ]] ||
        fail "the example client did not end with its Stopped line ($folder): $(cat "$run.err")"
done
# A residue left out for its incomplete backbone is a warning in the error colour of a
# call that succeeds: the client shows it and goes on, as it tells failures by results.
grep -v '^ATOM  .\{6\} O   ... A  10 ' "$structure" > "$scratch/incomplete.pdb"
"$scratch/client/interface_client" "$scratch/prefix/bin/Tupex4.ini" "$scratch/incomplete.pdb" \
        "$scratch/incomplete.workspace" > "$scratch/incomplete.out" 2> "$scratch/incomplete.err" ||
    fail "the example client stopped on a residue left out: $(cat "$scratch/incomplete.err")"
grep -q 'Residue "A  10 " will be ignored' "$scratch/incomplete.err" ||
    fail "the example client did not show the residue left out: $(cat "$scratch/incomplete.err")"
# A structure without a residue to load: the client stops on LoadResidues' result.
grep -v '^ATOM' "$structure" > "$scratch/no_atoms.pdb"
if "$scratch/client/interface_client" "$scratch/prefix/bin/Tupex4.ini" "$scratch/no_atoms.pdb" \
        "$scratch/no_atoms.workspace" > "$scratch/no_atoms.out" 2> "$scratch/no_atoms.err"; then
    fail "the example client went on without residues"
fi
grep -q "No residue of $scratch/no_atoms.pdb could be loaded" "$scratch/no_atoms.err" ||
    fail "the example client did not say that no residue was loaded: $(cat "$scratch/no_atoms.err")"
# The same client in a locale whose decimal point is a comma, as a German user's
# setlocale(LC_ALL, "") gives it: its energies must be those of the C locale. The locale
# is made here from a small definition, so that no installed locale is needed.
comma_locale() {
    local folder=$scratch/locale
    mkdir -p "$folder/sources"
    {
        printf '<code_set_name> COMMA-ASCII\n<comment_char> %%\n<escape_char> /\n'
        printf '<mb_cur_min> 1\n<mb_cur_max> 1\nCHARMAP\n'
        for code in $(seq 0 127); do printf '<U%04X> /x%02x\n' "$code" "$code"; done
        printf 'END CHARMAP\n'
    } > "$folder/sources/charmap"
    cat > "$folder/sources/comma" <<'LOCALE'
comment_char %
escape_char /
LC_CTYPE
END LC_CTYPE
LC_NUMERIC
decimal_point "<U002C>"
thousands_sep ""
grouping -1
END LC_NUMERIC
LC_MONETARY
int_curr_symbol ""
currency_symbol ""
mon_decimal_point "<U002C>"
mon_thousands_sep ""
mon_grouping -1
positive_sign ""
negative_sign "<U002D>"
int_frac_digits -1
frac_digits -1
p_cs_precedes -1
p_sep_by_space -1
n_cs_precedes -1
n_sep_by_space -1
p_sign_posn -1
n_sign_posn -1
END LC_MONETARY
LC_TIME
abday "<U0053>";"<U004D>";"<U0054>";"<U0057>";"<U0054>";"<U0046>";"<U0053>"
day "<U0053>";"<U004D>";"<U0054>";"<U0057>";"<U0054>";"<U0046>";"<U0053>"
abmon "<U0031>";"<U0032>";"<U0033>";"<U0034>";"<U0035>";"<U0036>";"<U0037>";"<U0038>";"<U0039>";"<U0041>";"<U0042>";"<U0043>"
mon "<U0031>";"<U0032>";"<U0033>";"<U0034>";"<U0035>";"<U0036>";"<U0037>";"<U0038>";"<U0039>";"<U0041>";"<U0042>";"<U0043>"
am_pm "<U0041>";"<U0050>"
d_t_fmt "<U0025><U0063>"
d_fmt "<U0025><U0044>"
t_fmt "<U0025><U0054>"
t_fmt_ampm "<U0025><U0072>"
END LC_TIME
LC_MESSAGES
yesexpr "<U005E><U0079>"
noexpr "<U005E><U006E>"
END LC_MESSAGES
LOCALE
    # The categories left out are filled with defaults, which localedef reports with
    # warnings and a non-zero status; whether the locale works is checked below.
    I18NPATH="$folder/sources" localedef --no-archive -c -f "$folder/sources/charmap" \
        -i "$folder/sources/comma" "$folder/comma" > "$scratch/localedef.log" 2>&1 || true
    [[ $(LOCPATH=$folder LC_ALL=comma /usr/bin/printf '%.1f' 0) == "0,0" ]] ||
        fail "no comma-decimal locale could be made: $(tail -n 3 "$scratch/localedef.log")"
}
comma_locale
energies() { grep '^Energy' | tr , .; }
c_energies=$(cd "$scratch" && LC_ALL=C "$scratch/client/interface_client" "$scratch/prefix/bin/Tupex4.ini" \
    "$structure" c.workspace | energies)
comma_energies=$(cd "$scratch" && LOCPATH=$scratch/locale LC_ALL=comma "$scratch/client/interface_client" \
    "$scratch/prefix/bin/Tupex4.ini" "$structure" comma.workspace | energies) ||
    fail "the example client failed in a comma-decimal locale"
[[ "$comma_energies" == "$c_energies" ]] ||
    fail "the energies in a comma-decimal locale ($comma_energies) differ from the C locale's ($c_energies)"

cmake -S tests/installed/separate_workspaces -B "$scratch/separate" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_PREFIX_PATH="$scratch/prefix"
cmake --build "$scratch/separate"
mkdir "$scratch/separate_run"
"$scratch/separate/separate_workspaces" "$scratch/prefix/bin/Tupex4.ini" \
    ../shared/data/bench/dev/1CRN.pdb "$scratch/separate_run"
cmake -S tests/installed/misuse -B "$scratch/misuse" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_PREFIX_PATH="$scratch/prefix"
cmake --build "$scratch/misuse"
mkdir "$scratch/misuse_run"
(cd "$scratch/misuse_run" && "$scratch/misuse/interface_misuse" "$scratch/prefix/bin/Tupex4.ini" "$structure" .)
cmake -S tests/installed/client_process -B "$scratch/client_process" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_PREFIX_PATH="$scratch/prefix"
cmake --build "$scratch/client_process"
mkdir "$scratch/client_process_run"
"$scratch/client_process/client_process" "$scratch/prefix/bin/Tupex4.ini" "$structure" "$scratch/client_process_run"

# find_package with a version: the installed one and an earlier minor version are
# accepted, another major version is refused.
for wanted in "$version" 4.0 5.0 3.0; do
    mkdir -p "$scratch/version-$wanted"
    printf 'cmake_minimum_required(VERSION 3.25)\nproject(version_probe LANGUAGES CXX)\nfind_package(Tupex4 %s REQUIRED)\n' \
        "$wanted" > "$scratch/version-$wanted/CMakeLists.txt"
    if cmake -S "$scratch/version-$wanted" -B "$scratch/version-$wanted/build" \
             -DCMAKE_PREFIX_PATH="$scratch/prefix" > "$scratch/version-$wanted.log" 2>&1; then
        found=yes
    else
        found=no
    fi
    case "$wanted" in
        4.*) [[ $found == yes ]] || fail "find_package(Tupex4 $wanted) failed for version $version" ;;
        *) [[ $found == no ]] || fail "find_package(Tupex4 $wanted) accepted version $version" ;;
    esac
done

# Plain compiler commands from the pkg-config file; the client's own trim and the other
# helpers it defines do not clash with the library's.
export PKG_CONFIG_PATH="$scratch/prefix/lib/pkgconfig"
[[ $(pkg-config --modversion tupex4) == "$version" ]] || fail "tupex4.pc does not give version $version"
# shellcheck disable=SC2046
g++ $(pkg-config --cflags tupex4) -Wall -Wextra -Werror tests/installed/OwnNamesClient.cpp \
    $(pkg-config --libs tupex4) -o "$scratch/own_names_client"
"$scratch/own_names_client" "$scratch/prefix/bin/Tupex4.ini" "$structure"
# The chi differences and distances the installed header declares link in float and double,
# refuse a type that is no amino acid plainly and end on a huge angle.
# shellcheck disable=SC2046
g++ $(pkg-config --cflags tupex4) -Wall -Wextra -Werror tests/installed/ChiAnglesClient.cpp \
    $(pkg-config --libs tupex4) -o "$scratch/chi_angles_client"
"$scratch/chi_angles_client" || fail "the chi angles client failed (its line above says why)"

# The static library in two plugins, each built by plain commands as a user builds one: a
# host loads both (the first locally, then globally), packs through each, unloads the
# first and packs through the second; each copy keeps its own state, every energy is the
# first one, and the host's seeded rand() sequence goes on as without the plugins. Unloaded,
# a plugin is gone from the process and loaded again starts afresh: it holds no unique
# symbol, which would keep it loaded.
# shellcheck disable=SC2046
g++ $(pkg-config --cflags tupex4) -fPIC -shared tests/installed/plugins/plugin.cpp \
    $(pkg-config --libs tupex4) -o "$scratch/plugin.so"
unique=$(readelf -Ws "$scratch/plugin.so" | grep UNIQUE || true)
[[ -z $unique ]] || fail "the plugin holds unique symbols: $(head -n 5 <<< "$unique")"
cp "$scratch/plugin.so" "$scratch/other_plugin.so"
g++ -std=c++20 -Wall -Wextra -Werror tests/installed/plugins/host.cpp -ldl -o "$scratch/plugin_host"
for flag in local global; do
    "$scratch/plugin_host" "$flag" "$scratch/plugin.so" "$scratch/other_plugin.so" \
        "$scratch/prefix/bin/Tupex4.ini" "$structure" > "$scratch/plugins-$flag.log" ||
        fail "two plugins of the library, the first loaded $flag: $(tail -n 5 "$scratch/plugins-$flag.log")"
done

# The interface alone: header, library, package files, parameter file and rotamer
# library, and nothing of the programs.
cmake --install "$build" --prefix "$scratch/interface" --component Interface
for file in include/Tupex4/TupexEx.h lib/libtupex4.a lib/cmake/Tupex4/Tupex4Config.cmake \
            lib/cmake/Tupex4/Tupex4ConfigVersion.cmake lib/pkgconfig/tupex4.pc bin/Tupex4.ini \
            bin/bbDepRotLib.bin; do
    [[ -f "$scratch/interface/$file" ]] || fail "the Interface component lacks $file"
done
for file in bin/Tupex4 bin/qova lib/qova include/Tupex4/SideChainFitting.h; do
    [[ ! -e "$scratch/interface/$file" ]] || fail "the Interface component installs $file"
done

# The installation moved elsewhere: Tupex4 finds its parameter file and library beside
# it, and a client configured against the moved prefix packs a structure with the moved
# parameter file, each run from a folder of its own.
mv "$scratch/prefix" "$scratch/moved"
mkdir "$scratch/elsewhere"
(cd "$scratch/elsewhere" && "$scratch/moved/bin/Tupex4" -i "$structure" -o model.pdb > tupex4.log) ||
    fail "the moved Tupex4 failed: $(tail -n 5 "$scratch/elsewhere/tupex4.log")"
grep -q '^ATOM' "$scratch/elsewhere/model.pdb" || fail "the moved Tupex4 wrote no model"
cmake -S examples/interface_client -B "$scratch/moved-client" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_PREFIX_PATH="$scratch/moved"
cmake --build "$scratch/moved-client"
(cd "$scratch/elsewhere" && "$scratch/moved-client/interface_client" "$scratch/moved/bin/Tupex4.ini" \
    "$structure" moved.workspace)
echo "install check: passed"
