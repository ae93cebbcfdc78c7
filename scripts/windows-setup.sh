#!/usr/bin/env bash
# Installs the Windows cross toolchain (mingw-w64, posix threads), Wine to run its output, the
# release tools, and Debian's OpenSSL source package, which the Windows build compiles for mingw
# (Debian ships no OpenSSL built for it). The source lands in build/windows-deps/src, fetched once.
set -euo pipefail
cd "$(dirname "$0")/.."

# nsis, osslsigncode and zip make the release (scripts/release.sh).
packages=(g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 dpkg-dev nsis osslsigncode zip unzip)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done

# `apt-get source` needs a deb-src entry for the same archive as the binary packages.
sources=/etc/apt/sources.list.d/debian.sources
need_update=0
if [ -f "$sources" ] && [ ! -f /etc/apt/sources.list.d/tormo-deb-src.sources ]; then
  sed 's/^Types: deb$/Types: deb-src/' "$sources" >/etc/apt/sources.list.d/tormo-deb-src.sources
  need_update=1
elif [ ! -f "$sources" ] && [ ! -f /etc/apt/sources.list.d/tormo-deb-src.list ]; then
  sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >/etc/apt/sources.list.d/tormo-deb-src.list
  need_update=1
fi
export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ] || [ "$need_update" = 1 ]; then
  apt-get -o DPkg::Lock::Timeout=300 update -q
fi
if [ ${#missing[@]} -gt 0 ]; then
  apt-get -o DPkg::Lock::Timeout=300 install -y -q --no-install-recommends "${missing[@]}"
fi

# The newest source version whose files the archive still serves (the index may name a newer
# one than the mirror holds).
src=build/windows-deps/src
if ! ls -d "$src"/openssl-*/ >/dev/null 2>&1; then
  mkdir -p "$src"
  cd "$src"
  for version in $(apt-cache showsrc openssl | sed -n 's/^Version: //p' | sort -rV); do
    rm -f openssl_*
    if apt-get source -q --download-only "openssl=$version" >/dev/null 2>&1; then
      dpkg-source -x openssl_*.dsc >/dev/null
      exit 0
    fi
  done
  echo "windows-setup: no OpenSSL source package could be fetched" >&2
  exit 1
fi
