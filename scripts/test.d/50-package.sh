# packages: build package
# The Debian packages (scripts/make-debs): libmolva0, libmolva-dev and molva
# checked as Debian and a C developer on Debian would meet them: lintian,
# their control data and file lists, then installed into a throwaway root
# with dpkg, where the tool runs on the installed library, its manual page
# shows, and the example program builds against the installed files with
# pkg-config and with CMake.
set -euo pipefail
source "$(dirname "$0")/common.sh"
debs="$MOLVA_BUILD_ROOT/package"
"$MOLVA_SRC/scripts/make-debs" "$debs"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

project=$(sed -n 's/^project(molva VERSION \([0-9.]*\).*/\1/p' "$MOLVA_SRC/CMakeLists.txt")
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
version=$(dpkg-deb -f "$debs/molva_"*"_$arch.deb" Version)
[ "${version%-*}" = "$project" ] || fail "package version $version is not the project's $project"
lib="$debs/libmolva0_${version}_$arch.deb"
dev="$debs/libmolva-dev_${version}_$arch.deb"
tool="$debs/molva_${version}_$arch.deb"
for deb in "$lib" "$dev" "$tool"; do
  [ -f "$deb" ] || { echo "FAIL: no $deb" >&2; exit 1; }
done

# The packages' Build-Depends name every package of the build's list but
# the compiler and binutils (which build-essential brings).
build_depends=$(awk '/^Build-Depends:/ { on = 1; sub(/^Build-Depends:/, ""); print; next }
                     on && /^[ \t]/ { print; next } { on = 0 }' "$MOLVA_SRC/packaging/debian/control" |
  tr ',' '\n' | awk '{ print $1 }')
for package in $(sed 's/#.*//; /^@/d' "$MOLVA_SRC/scripts/packages.d/build.txt"); do
  case "$package" in g++ | binutils) continue ;; esac
  echo "$build_depends" | grep -Fxq "$package" || fail "packaging/debian/control: Build-Depends lacks $package"
done

# lintian: any error or warning fails, except the tags below, each for its
# reason.
#   initial-upload-closes-no-bugs: a first upload to Debian closes its ITP
#     bug; these packages are built for users of this tree, not uploaded.
suppressed=initial-upload-closes-no-bugs
if ! lintian --fail-on error,warning --suppress-tags "$suppressed" "$lib" "$dev" "$tool" >"$work/lintian.log" 2>&1; then
  fail "lintian"
fi
grep -v 'running with root privileges is not recommended' "$work/lintian.log" || true

# Control data: runtime dependencies from the linked libraries
# (dpkg-shlibdeps), the development package tied to its library's exact
# version, the shlibs file for packages built against the library, and
# ldconfig run by trigger, not by maintainer scripts.
depends() { dpkg-deb -f "$1" Depends | tr ',' '\n' | sed 's/^ *//'; }
names() { depends "$1" | awk '{ print $1 }'; }
for library in libc6 libstdc++6 libjpeg62-turbo libtiff6; do
  names "$lib" | grep -Fxq "$library" || fail "libmolva0 does not depend on $library"
done
depends "$dev" | grep -Fxq "libmolva0 (= $version)" || fail "libmolva-dev: Depends $(depends "$dev" | tr '\n' ' ')"
# The tool calls the library's interface for the tool, which changes with
# every version: it needs the library of its own version.
depends "$tool" | grep -Fxq "libmolva0 (= $version)" || fail "molva: Depends $(depends "$tool" | tr '\n' ' ')"
dpkg-deb -e "$lib" "$work/control"
grep -qx "libmolva 0 libmolva0 (>= $project)" "$work/control/shlibs" ||
  fail "shlibs file: $(cat "$work/control/shlibs" 2>/dev/null)"
grep -qx "activate-noawait ldconfig" "$work/control/triggers" || fail "libmolva0 has no ldconfig trigger"
for script in preinst postinst prerm postrm; do
  [ ! -e "$work/control/$script" ] || fail "libmolva0 has a $script script"
done

# File lists (directories left out).
list() {
  dpkg-deb -c "$1" | awk '$1 !~ /^d/ { $1 = $2 = $3 = $4 = $5 = ""; sub(/^ *\.\//, ""); print }' | LC_ALL=C sort
}
expect() {
  local deb=$1
  shift
  printf '%s\n' "$@" | LC_ALL=C sort >"$work/expected"
  list "$deb" >"$work/actual"
  diff -u "$work/expected" "$work/actual" || fail "file list of $(basename "$deb") (- expected, + found)"
}
# debhelper compresses the documents larger than 4 KB.
doc() { if [ "$(stat -c %s "$MOLVA_SRC/$1")" -gt 4096 ]; then echo "$2.gz"; else echo "$2"; fi; }
expect "$lib" \
  "usr/lib/$multiarch/libmolva.so.$project" \
  "usr/lib/$multiarch/libmolva.so.0 -> libmolva.so.$project" \
  usr/share/doc/libmolva0/changelog.Debian.gz \
  usr/share/doc/libmolva0/copyright
expect "$dev" \
  usr/include/molva.h \
  "usr/lib/$multiarch/libmolva.so -> libmolva.so.0" \
  "usr/lib/$multiarch/pkgconfig/molva.pc" \
  "usr/lib/$multiarch/cmake/molva/molva-config-version.cmake" \
  "usr/lib/$multiarch/cmake/molva/molva-config.cmake" \
  "usr/lib/$multiarch/cmake/molva/molva-targets-none.cmake" \
  "usr/lib/$multiarch/cmake/molva/molva-targets.cmake" \
  usr/share/doc/libmolva-dev/changelog.Debian.gz \
  usr/share/doc/libmolva-dev/copyright \
  usr/share/doc/libmolva-dev/example/CMakeLists.txt \
  usr/share/doc/libmolva-dev/example/example.c \
  "$(doc doc/usage.md usr/share/doc/libmolva-dev/usage.md)"
expect "$tool" \
  usr/bin/molva \
  "$(doc README.md usr/share/doc/molva/README.md)" \
  usr/share/doc/molva/changelog.Debian.gz \
  usr/share/doc/molva/copyright \
  usr/share/man/man1/molva.1.gz

# Installed with dpkg into a throwaway root: its own database, no
# maintainer scripts to run; the system's libraries stand in for the
# dependencies.
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg --root="$root" --log=/dev/null --force-depends --force-not-root -i "$lib" "$dev" "$tool" >"$work/dpkg.log" 2>&1 ||
  { cat "$work/dpkg.log"; fail "dpkg cannot install the packages into $root"; }
for package in libmolva0 libmolva-dev molva; do
  dpkg-query --root="$root" -W -f='${Status}\n' "$package" | grep -qx 'install ok installed' ||
    fail "$package is not installed in the throwaway root"
done
libdir="$root/usr/lib/$multiarch"
readelf -d "$libdir/libmolva.so.$project" | grep -q 'SONAME.*\[libmolva\.so\.0\]' || fail "soname"
for binary in usr/bin/molva "usr/lib/$multiarch/libmolva.so.$project"; do
  file -b "$root/$binary" | grep -q '^ELF.*, stripped' || fail "$binary: $(file -b "$root/$binary")"
done
grep -qx 'prefix=/usr' "$libdir/pkgconfig/molva.pc" || fail "molva.pc does not name the prefix /usr"

# The tool is linked against libmolva.so.0 (no copy of the library inside)
# and finds it where the system's libraries are, with no search path of
# its own.
dynamic=$(readelf -d "$root/usr/bin/molva")
grep -q 'NEEDED.*\[libmolva\.so\.0\]' <<<"$dynamic" || fail "molva is not linked against libmolva.so.0"
! grep -E 'RPATH|RUNPATH' <<<"$dynamic" || fail "molva has a library search path"

export LD_LIBRARY_PATH="$libdir"
loads=$(ldd "$root/usr/bin/molva" | grep molva) || true
grep -Fq "libmolva.so.0 => $libdir/libmolva.so.0" <<<"$loads" || fail "molva does not load the installed libmolva.so.0: $loads"
[ "$("$root/usr/bin/molva" --version)" = "molva $project" ] || fail "molva --version: $("$root/usr/bin/molva" --version)"
man -l "$root/usr/share/man/man1/molva.1.gz" 2>&1 | grep -q '^COMMANDS' || fail "man cannot show molva.1.gz"

# The example program, built against the installed files.
"$root/usr/bin/molva" sample "$work/KIMG0001.JPG" --date "2003-01-05 09:05:03" >/dev/null
expected="result 0, recorded 2003-01-05 09:05:03"
example="$root/usr/share/doc/libmolva-dev/example"
flags=$(PKG_CONFIG_LIBDIR="$libdir/pkgconfig" PKG_CONFIG_SYSROOT_DIR="$root" pkg-config --cflags --libs molva)
if cc -std=c11 -Wall -Wextra -Werror -pedantic "$example/example.c" $flags -o "$work/example-pc"; then
  out=$("$work/example-pc" "$work/KIMG0001.JPG") || true
  [ "$out" = "$expected" ] || fail "pkg-config example printed: $out"
else
  fail "the example does not build with pkg-config (flags: $flags)"
fi
if cmake -S "$example" -B "$work/example-cmake" -G Ninja -DCMAKE_PREFIX_PATH="$root/usr" >/dev/null &&
  cmake --build "$work/example-cmake" >/dev/null; then
  out=$("$work/example-cmake/example" "$work/KIMG0001.JPG") || true
  [ "$out" = "$expected" ] || fail "CMake example printed: $out"
else
  fail "the example does not build with find_package(molva)"
fi
unset LD_LIBRARY_PATH

# Their dependencies can be met from the archive of this machine.
apt-get install --simulate "$lib" "$dev" "$tool" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; fail "apt cannot install the packages"; }

[ "$failed" -eq 0 ] && echo "package: every check passed ($(cd "$debs" && ls -- *.deb | tr '\n' ' '))"
exit $failed
