#!/usr/bin/env bash
# Installs what building, running and testing Quellnote2 needs on Debian 12.
# Does nothing when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config clang-format ccache
  qt6-base-dev qt6-translations-l10n
  libboost-regex-dev libcurl4-openssl-dev libsodium-dev
  libgtest-dev libbenchmark-dev
  fonts-ipafont-gothic
  xdg-utils
  xvfb xdotool xclip x11-utils imagemagick poppler-utils openbox
  python3-aiosmtpd dovecot-core dovecot-pop3d
  ca-certificates python3-cryptography
  syncthing
  librsvg2-bin xdg-user-dirs desktop-file-utils appstream lintian
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
# The dovecot package would start its system service; our tests run their own server.
if [ ! -e /usr/sbin/policy-rc.d ]; then
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d >/dev/null
  $SUDO chmod +x /usr/sbin/policy-rc.d
  trap '$SUDO rm -f /usr/sbin/policy-rc.d' EXIT
fi
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
