# Builds the Debian package and checks it as a C developer on Debian would
# meet it: its control data, its file list, the manual page, and the example
# program built against its content with pkg-config and with CMake.
set -euo pipefail
build="$MOLVA_BUILD_ROOT/package"
cmake -S "$MOLVA_SRC" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMOLVA_BUILD_TESTS=OFF
cmake --build "$build" -j "$MOLVA_JOBS"
rm -f "$build"/molva_*.deb
(cd "$build" && cpack -G DEB)
debs=("$build"/molva_*.deb)
[ "${#debs[@]}" -eq 1 ] || { echo "expected one molva_*.deb, found ${#debs[@]}" >&2; exit 1; }
deb=${debs[0]}
echo "package: $deb"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

# Control data: name, version, runtime dependencies found by dpkg-shlibdeps,
# the shlibs file for packages built against this one, ldconfig on install.
field() { dpkg-deb -f "$deb" "$1"; }
version=$(field Version)
[ "$(field Package)" = molva ] || fail "package name is $(field Package)"
[ "$version" = "$(sed -n 's/^project(molva VERSION \([0-9.]*\).*/\1/p' "$MOLVA_SRC/CMakeLists.txt")" ] ||
  fail "package version $version differs from the project's"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture is $(field Architecture)"
depends=$(field Depends)
echo "depends: $depends"
for library in libc6 libstdc++6 libjpeg62-turbo; do
  echo "$depends" | tr ',' '\n' | awk '{ print $1 }' | grep -Fxq "$library" || fail "Depends does not name $library"
done
dpkg-deb -e "$deb" "$work/control"
grep -qx "libmolva 0 molva (>= $version)" "$work/control/shlibs" || fail "shlibs file: $(cat "$work/control/shlibs" 2>/dev/null)"
grep -q ldconfig "$work/control/postinst" || fail "postinst does not run ldconfig"

# File list.
root="$work/root"
dpkg-deb -x "$deb" "$root"
cat >"$work/expected" <<LIST
usr/bin/molva
usr/include/molva.h
usr/lib/cmake/molva/molva-config-version.cmake
usr/lib/cmake/molva/molva-config.cmake
usr/lib/cmake/molva/molva-targets-release.cmake
usr/lib/cmake/molva/molva-targets.cmake
usr/lib/libmolva.so -> libmolva.so.0
usr/lib/libmolva.so.0 -> libmolva.so.$version
usr/lib/libmolva.so.$version
usr/lib/pkgconfig/molva.pc
usr/share/doc/molva/README.md
usr/share/doc/molva/example/CMakeLists.txt
usr/share/doc/molva/example/example.c
usr/share/doc/molva/usage.md
usr/share/man/man1/molva.1
LIST
(cd "$root" && find . -mindepth 1 ! -type d -printf '%P' \( -type l -printf ' -> %l' -o -true \) -printf '\n' |
  LC_ALL=C sort) >"$work/actual"
diff -u "$work/expected" "$work/actual" || fail "file list of the package (- expected, + found)"
readelf -d "$root/usr/lib/libmolva.so.$version" | grep -q 'SONAME.*\[libmolva\.so\.0\]' || fail "soname"
for binary in usr/bin/molva "usr/lib/libmolva.so.$version"; do
  file -b "$root/$binary" | grep -q '^ELF.*, stripped' || fail "$binary: $(file -b "$root/$binary")"
done
grep -qx 'prefix=/usr' "$root/usr/lib/pkgconfig/molva.pc" || fail "molva.pc does not name the prefix /usr"

# The manual page answers.
man -l "$root/usr/share/man/man1/molva.1" 2>&1 | grep -q '^COMMANDS' || fail "man cannot show molva.1"

# The example program, built against the package's content.
"$root/usr/bin/molva" sample "$work/KIMG0001.JPG" --date "2003-01-05 09:05:03" >/dev/null
expected="result 0, recorded 2003-01-05 09:05:03"
example="$root/usr/share/doc/molva/example"
flags=$(PKG_CONFIG_LIBDIR="$root/usr/lib/pkgconfig" PKG_CONFIG_SYSROOT_DIR="$root" pkg-config --cflags --libs molva)
if cc -std=c11 -Wall -Wextra -Werror -pedantic "$example/example.c" $flags -o "$work/example-pc"; then
  out=$(LD_LIBRARY_PATH="$root/usr/lib" "$work/example-pc" "$work/KIMG0001.JPG") || true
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

# Its dependencies can be met from the archive of this machine.
apt-get install --simulate "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt cannot install $deb"; }

[ "$failed" -eq 0 ] && echo "package: every check passed"
exit $failed
