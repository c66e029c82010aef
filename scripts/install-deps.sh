#!/usr/bin/env bash
# Installs the Debian packages Pelmora builds and tests with, only those missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libicu-dev libbrotli-dev nlohmann-json3-dev libjemalloc-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev
  clang clang-format libclang-rt-14-dev
  xvfb xauth libgl1-mesa-dri webkit2gtk-driver x11-utils
  xclip  # the page tests read the PRIMARY selection that a middle-click pastes
  fontconfig fonts-dejavu-core  # the fonts of the window and page tests (app/tests/support/test-fonts.conf)
  nodejs faketime time
)

# One query for all of them: every `make run` starts here.
# dpkg-query fails when it has never heard of a package; those count as missing.
installed=" $( (dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true) |
  awk '$2 == "install" && $3 == "ok" && $4 == "installed" { printf "%s ", $1 }')"
missing=()
for pkg in "${packages[@]}"; do
  if [[ "$installed" != *" $pkg "* ]]; then missing+=("$pkg"); fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
# apt's own progress shows: a first install downloads and unpacks for minutes.
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
