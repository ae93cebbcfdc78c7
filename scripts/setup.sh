#!/usr/bin/env bash
# Installs what the station needs to build, run and be tested on a fresh Debian 12 machine.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake g++ pkg-config clang-format clang-tidy
  clang-14 libclang-rt-14-dev # the fuzz targets (libFuzzer) over the launcher's parsers
  libboost1.81-dev libcurl4-openssl-dev libssl-dev nlohmann-json3-dev libgtest-dev
  xdg-utils openssl python3
  libwebkit2gtk-4.1-dev xvfb x11-utils xdotool imagemagick sqlite3
  chromium
  fonts-noto-color-emoji # the till's signs (👤 🧾) in headless screenshots, as Windows shows them
)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get -o DPkg::Lock::Timeout=300 update -q
  apt-get -o DPkg::Lock::Timeout=300 install -y -q "${missing[@]}"
fi
# Node 20 with npm comes with the machine image (Debian's own nodejs is too old for Vite).
if ! command -v node >/dev/null 2>&1; then
  echo "setup: Node.js 20.19 or newer with npm is required" >&2
  exit 1
fi
# npm ci starts from an empty node_modules, so run it only when packages are missing or the
# lock file changed since the last install (its hash is kept inside node_modules).
lock_hash="$(sha256sum package-lock.json | cut -d' ' -f1)"
if [ "$(cat node_modules/.lock-hash 2>/dev/null)" != "$lock_hash" ]; then
  npm ci --no-audit --no-fund
  echo "$lock_hash" >node_modules/.lock-hash
fi
