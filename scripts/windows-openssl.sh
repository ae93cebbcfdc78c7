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
# A TLS client to the POS server needs none of the rest; leaving it out keeps tormo.exe small.
options=(
  no-shared no-dso no-engine no-autoload-config no-legacy no-tests no-module
  no-cms no-ts no-ocsp no-ct no-srp no-psk no-comp no-cmp no-srtp no-ssl-trace no-dtls no-sctp
  no-idea no-seed no-rc2 no-rc4 no-rc5 no-md4 no-mdc2 no-whirlpool no-bf no-cast no-des
  no-camellia no-aria no-sm2 no-sm3 no-sm4 no-gost no-siphash no-scrypt no-ec2m no-dsa
  no-ui-console -Os -ffunction-sections -fdata-sections
)
src=$(ls -d "$deps"/src/openssl-*/ | sort -V | tail -1)
stamp="$(basename "$src") ${options[*]}"
[ -f "$prefix/.built" ] && [ "$(cat "$prefix/.built")" = "$stamp" ] && exit 0

work="$deps/openssl-build"
log="$deps/openssl-build.log"
rm -rf "$work" "$prefix"
cp -a "$src" "$work"
cd "$work"
# The compiler's warnings about OpenSSL's own code go to the log, shown only on failure.
trap 'tail -40 "$log" >&2' ERR
./Configure mingw64 --cross-compile-prefix=x86_64-w64-mingw32- --prefix="$prefix" --libdir=lib \
  "${options[@]}" >"$log" 2>&1
folders=(
  'OPENSSLDIR=C:/Program Files/Common Files/SSL'
  'ENGINESDIR=C:/Program Files/OpenSSL/lib/engines-3'
  'MODULESDIR=C:/Program Files/OpenSSL/lib/ossl-modules'
)
make -j"$(nproc)" -s build_libs "${folders[@]}" >>"$log" 2>&1
make -s install_dev "${folders[@]}" >>"$log" 2>&1
cd "$deps" && rm -rf "$work"
echo "$stamp" >"$prefix/.built"
