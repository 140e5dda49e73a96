#!/usr/bin/env bash
# Builds the Debian package of the editor with CPack in build-package/ and checks it: lintian
# (no errors), desktop-file-validate and appstreamcli on the files it holds, no stand-in codec
# tool inside; then installs it with apt-get, runs the installed programs and removes it again.
# Needs root for apt-get.
set -euo pipefail
cd "$(dirname "$0")"
source tools/ensure-packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" dpkg-dev lintian desktop-file-utils appstream

if [ "$(id -u)" -ne 0 ]; then
    echo "package.sh installs and removes the package with apt-get: run it as root." >&2
    exit 1
fi

build="build-package"
# The compiler and linker flags of a Debian package build (hardening included); build type None
# adds none of its own.
cmake --preset linux-package \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build"
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    echo "expected one .deb in $build, found: ${debs[*]}" >&2
    exit 1
fi
deb=$(realpath "${debs[0]}")
echo "== package: $deb"
dpkg-deb --field "$deb"
dpkg-deb --contents "$deb" | awk '{print $6}'

echo "== no stand-in codec tool inside"
if dpkg-deb --contents "$deb" | grep -qi 'l2encdec'; then
    echo "the package holds the stand-in codec tool" >&2
    exit 1
fi

echo "== lintian"
# Errors fail; warnings are shown.
lintian --fail-on error "$deb"

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
echo "== desktop-file-validate"
desktop-file-validate "$unpacked"/usr/share/applications/*.desktop
echo "== appstreamcli validate"
appstreamcli validate --no-net --explain "$unpacked"/usr/share/metainfo/*.metainfo.xml

package=$(dpkg-deb --field "$deb" Package)
version=$(dpkg-deb --field "$deb" Version)
echo "== apt-get install $deb"
apt-get install -y -q "$deb" >/dev/null
# From here on the package is removed again whatever happens.
trap 'apt-get remove -y -q "$package" >/dev/null; rm -rf "$unpacked"' EXIT

echo "== /usr/bin/skilleditor --version"
shown=$(/usr/bin/skilleditor --version)
echo "$shown"
if [ "$shown" != "skilleditor $version" ]; then
    echo "expected \"skilleditor $version\"" >&2
    exit 1
fi

if [ -x /usr/bin/skilltable ]; then
    echo "== /usr/bin/skilltable check on a sample table"
    "$build"/bin/samplemaker grp 200 "$unpacked/SkillGrp.dat"
    # A plain table: the package holds no codec tool to decode an encoded one.
    /usr/bin/skilltable check --plain "$unpacked/SkillGrp.dat"
else
    echo "== skilltable: not built by this tree, not checked"
fi

echo "== apt-get remove $package"
apt-get remove -y -q "$package" >/dev/null
trap 'rm -rf "$unpacked"' EXIT
if [ -e /usr/bin/skilleditor ]; then
    echo "/usr/bin/skilleditor is still there after the removal" >&2
    exit 1
fi
echo "package.sh: $deb passed every check"
