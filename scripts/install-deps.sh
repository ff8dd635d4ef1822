#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need, only those missing.
set -euo pipefail

PACKAGES=(
  build-essential g++ cmake ninja-build pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  g++-multilib
  clang-14 libclang-rt-14-dev
  locales tzdata
  qtbase5-dev qttools5-dev-tools qt5-style-plugins libqt5svg5
  xvfb xauth x11-utils x11-apps xdotool imagemagick
  fonts-dejavu-core fonts-dejavu-extra fonts-wqy-zenhei
  util-linux procps python3
  clang-format
  libinih-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  if [[ $(id -u) -ne 0 ]]; then
    echo "missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
  fi
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The wide-to-UTF-8 conversion switches to this locale.
if ! locale -a 2>/dev/null | grep -qix 'en_US.utf8'; then
  if [[ $(id -u) -eq 0 ]]; then
    sed -i 's/^# *en_US.UTF-8 UTF-8/en_US.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^en_US.UTF-8 UTF-8' /etc/locale.gen || echo 'en_US.UTF-8 UTF-8' >> /etc/locale.gen
    locale-gen >/dev/null
  else
    echo "locale en_US.UTF-8 is missing (run as root to generate it)" >&2
    exit 1
  fi
fi
