#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR and starts the installed Parvex
# from there on a fixture world, with nothing but the installed libraries to
# find; then builds a small program on the installed headers and libraries.
# Arguments: the build folder, the scratch folder, the world file, the install
# prefix and full folders of programs and libraries, and the C++ compiler
# with the flags the build uses.
set -euo pipefail
build=$(realpath "${1:?}"); out=${2:?}; world=${3:?}
prefix=${4:?}; bindir=${5:?}; libdir=${6:?}; cxx=${7:?}; cxxflags=${8:-}
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "$*" >&2; exit 1; }

dest=$out/install-root
rm -rf "$dest"
DESTDIR=$dest cmake --install "$build" >/dev/null

prog=$dest$bindir/Parvex
[[ -x $prog ]] || fail "no installed program at $prog"
unset LD_LIBRARY_PATH
# Every library resolves, libze to the installed copy, nothing to the build.
deps=$(ldd "$prog")
! grep -q 'not found' <<<"$deps" || fail "unresolved libraries: $deps"
installed=$(realpath "$dest")
while read -r name path; do
  path=$(realpath "$path")
  if [[ $name == libze.so.* && $path != "$installed$libdir/"* ]]; then
    fail "libze is not the installed one: $path"
  fi
  if [[ $path == "$build/"* && $path != "$installed/"* ]]; then
    fail "the installed program reaches into the build: $path"
  fi
done < <(awk '$2 == "=>" {print $1, $3}' <<<"$deps")
grep -q 'libze\.so' <<<"$deps" || fail "the program does not link libze: $deps"
runpath=$(readelf -d "$prog" | grep -E 'R(UN)?PATH' || true)
grep -q '\$ORIGIN' <<<"$runpath" || fail "no relative run path: $runpath"
! grep -qF "$build" <<<"$runpath" || fail "run path into the build: $runpath"
# The versioned library with its soname, the link-time name beside it.
soname=$(readelf -d "$dest$libdir/libze.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[[ $soname =~ ^libze\.so\.[0-9]+$ && -e $dest$libdir/$soname ]] || fail "libze has no versioned soname: $soname"
[[ -e $dest$libdir/libvrnmodule.so ]] || fail "libvrnmodule.so is not installed"

# The installed program on the world, its translations from the installed
# folder, closed through its menu (see end_to_end.sh).
export ZESIM_FILE=$world
export PARVEX_TRANSLATION_DIR=$dest/usr/share/selvane
[[ -s $PARVEX_TRANSLATION_DIR/Parvex_en.qm ]] || fail "no translations in $PARVEX_TRANSLATION_DIR"
rc=0
log=$("$here/../../scripts/xvfb-parvex.sh" "$prog" "$out/install_test.png") || rc=$?
echo "$log"
[[ $rc -eq 0 ]] || fail "the installed program ended with exit code $rc"
grep -qx 'title: Parvex' <<<"$log" || fail "wrong window title"

# Another program builds on the installed headers and libraries alone,
# found through find_package(Parvex).
consumer=$out/consumer
rm -rf "$consumer"
mkdir -p "$consumer"
cat >"$consumer/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(consumer CXX)
find_package(Parvex 6 REQUIRED)
add_executable(consumer consumer.cpp)
target_link_libraries(consumer PRIVATE Parvex::dkn Parvex::vrnmod)
set_target_properties(consumer PROPERTIES CXX_STANDARD 17)
EOF
cat >"$consumer/consumer.cpp" <<'EOF'
#include <dkn>
#include <vrn>
#include <vrn/module.h>
#include <ze>

// One call into each installed library.
int main()
{
    (void)dkn::Box::GetCapability(0, 4);
    return ZebGetVersion2() != 0 && vrn::SystemInfoImpl::LineEndsAreBlanks(nullptr) ? 0 : 1;
}
EOF
{
  cmake -S "$consumer" -B "$consumer/build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$cxxflags" \
    -DCMAKE_PREFIX_PATH="$dest$prefix" &&
    cmake --build "$consumer/build"
} >"$consumer/log" 2>&1 || { cat "$consumer/log"; fail "a program does not build on the installed tree"; }
"$consumer/build/consumer" || fail "the program built on the installed libraries fails"
echo "install test passed"
