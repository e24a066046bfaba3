#!/usr/bin/env bash
# Installs the build tree into a fresh prefix, builds the C driver against the
# installed tree with pkg-config alone, and runs one band through it.
# Arguments: cmake, the build folder, the C compiler, then flags the driver
# is compiled and linked with as well (the sanitizer build's).
set -euo pipefail
cmake=$1 build=$2 cc=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

"$cmake" --install "$build" --prefix "$prefix" > /dev/null
pc=$(find "$prefix" -name tvra.pc)
[ -n "$pc" ] || { echo "no tvra.pc installed" >&2; exit 1; }
export PKG_CONFIG_PATH
PKG_CONFIG_PATH=$(dirname "$pc")
libdir=$(pkg-config --variable=libdir tvra)
includedir=$(pkg-config --variable=includedir tvra)
[ -f "$includedir/tvra.h" ] || { echo "no tvra.h installed" >&2; exit 1; }

# The library carries its version, and its soname names the major one.
version=$(pkg-config --modversion tvra)
[ -f "$libdir/libtvra.so.$version" ] || { echo "no libtvra.so.$version installed" >&2; exit 1; }
soname=$(objdump -p "$libdir/libtvra.so" | awk '$1 == "SONAME" { print $2 }')
[ "$soname" = "libtvra.so.${version%%.*}" ] || { echo "soname is '$soname'" >&2; exit 1; }

# shellcheck disable=SC2046  # pkg-config's flags are meant to be split
"$cc" -std=c11 -Wall -Wextra -Werror -pedantic "$@" $(pkg-config --cflags tvra) \
  "$here/installed_driver.c" -o "$prefix/driver" $(pkg-config --libs tvra)
LD_LIBRARY_PATH=$libdir "$prefix/driver"
