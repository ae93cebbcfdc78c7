#!/usr/bin/env bash
# Builds OpenSSL for mingw-w64 from Debian's source package (fetched by windows-setup.sh) into
# build/windows-deps/openssl, once: a finished build is kept and reused.
#
# The library's compiled-in folders (configuration, certificates, engines, modules) would
# otherwise be this machine's install path, which Windows reads as C:\<that path>, a folder any
# user may create. They point into Program Files instead, which only administrators can write.
# The launcher does not use them anyway: no configuration file is loaded, nothing is loaded
# dynamically, and certificates come from the Windows certificate store.
set -euo pipefail
cd "$(dirname "$0")/.."
deps="$PWD/build/windows-deps"
prefix="$deps/openssl"
[ -f "$prefix/.built" ] && exit 0

src=$(ls -d "$deps"/src/openssl-*/ | sort -V | tail -1)
work="$deps/openssl-build"
rm -rf "$work" "$prefix"
cp -a "$src" "$work"
cd "$work"
./Configure mingw64 --cross-compile-prefix=x86_64-w64-mingw32- --prefix="$prefix" --libdir=lib \
  no-shared no-dso no-engine no-autoload-config no-legacy no-tests >/dev/null
folders=(
  'OPENSSLDIR=C:/Program Files/Common Files/SSL'
  'ENGINESDIR=C:/Program Files/OpenSSL/lib/engines-3'
  'MODULESDIR=C:/Program Files/OpenSSL/lib/ossl-modules'
)
make -j2 -s build_libs "${folders[@]}" >/dev/null
make -s install_dev "${folders[@]}" >/dev/null
cd "$deps" && rm -rf "$work"
touch "$prefix/.built"
