#!/usr/bin/env bash
# Installs the Debian packages that building and testing ChanForge needs, when
# any is missing. Safe to run again: it does nothing when all are present.
set -euo pipefail
# The second line: the validators and tools of the install and package tests.
packages=(g++ cmake make pkg-config qt6-base-dev zlib1g-dev liblzma-dev libgtest-dev
          libbenchmark-dev lzma-alone
          desktop-file-utils appstream shared-mime-info libxml2-utils groff-base dpkg-dev "$@")
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
