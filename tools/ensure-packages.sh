# Sourced by run.sh, test.sh and the other scripts: installs with apt-get the Debian packages the
# project needs when some are missing. Quiet when everything is there; without root it prints
# the one apt-get line to run and stops.
ensure_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages. Run as root:" >&2
        echo "  apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    if ! apt-get install -y -q "${missing[@]}" >/dev/null; then
        apt-get update -q >/dev/null
        apt-get install -y -q "${missing[@]}" >/dev/null
    fi
}

# What building and testing the editor needs.
BUILD_PACKAGES=(g++ cmake ninja-build pkg-config qt6-base-dev libgl-dev libgtest-dev libgmock-dev
                libbenchmark-dev zlib1g-dev xvfb xauth)

# What the Debian package recommends (the fonts that draw the names of every client's language:
# Noto core and CJK), read from packaging/CPackDebian.cmake, which declares it. run.sh installs
# them with the build packages, so the editor it starts shows Korean and Chinese names.
RECOMMENDED_PACKAGES=()
read -r -a RECOMMENDED_PACKAGES <<< "$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "\(.*\)")$/\1/p' \
    "$(dirname "${BASH_SOURCE[0]}")/../packaging/CPackDebian.cmake" | tr ',' ' ')"
if [ ${#RECOMMENDED_PACKAGES[@]} -eq 0 ]; then
    echo "No recommended packages found in packaging/CPackDebian.cmake" >&2
    exit 1
fi
