#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the run need, only
# when one is missing (so a prepared machine does not touch the network).
# qttranslations5-l10n holds Qt's own Russian texts (standard buttons, file
# dialogs), which the application loads beside its own. qtbase5-private-dev
# gives the tests Qt's platform interface, to send window-system events.
set -euo pipefail
pkgs=(
  cmake g++ make pkg-config
  qtbase5-dev qtbase5-private-dev qttools5-dev qttools5-dev-tools libqt5svg5-dev
  libfftw3-dev libqcustomplot-dev
  qttranslations5-l10n
  xvfb xauth
)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" = 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
