#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the benchmarks need, and the
# tools for trying the program by hand (xdotool; cups-client to drive a private scheduler).
# Idempotent: apt-get runs only when something is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins libqt6opengl6-dev
  libgl-dev
  libsane-dev libsane1 sane-utils
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libjpeg-turbo-progs libjpeg62-turbo-dev
  clang libclang-rt-14-dev
  xvfb xauth x11-utils openbox xdotool libxcb1-dev
  fonts-dejavu-core
  libgraphicsmagick1-dev
  cups-daemon libcups2-dev poppler-utils
  cups-client
  xdg-utils fonts-liberation2
  libtiff-dev qt6-translations-l10n
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
