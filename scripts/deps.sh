#!/usr/bin/env bash
# Installs the Debian packages ZIM needs to build, run and test, when any is missing.
# `poppler-utils` (pdftotext, pdfinfo) reads back the PDF reports in the tests.
# `qt6-translations-l10n` holds Qt's own Brazilian Portuguese texts (standard dialogs
# and menus). `locales` brings the locale sources a test compiles pt_BR from, to check that
# numbers do not follow the process locale.
# `libcpp-httplib-dev` and `zlib1g-dev` build the reference declaration server
# (tools/declaration-server) and the tests that talk to it; `pkg-config` finds cpp-httplib.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-translations-l10n libgl-dev fonts-dejavu-core
  libsqlite3-dev zlib1g-dev libssl-dev libcurl4-openssl-dev
  libzint-dev libcpp-httplib-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  tinyproxy poppler-utils
  locales
)

# The status is read whole into a variable and compared: a pipe into
# `grep -q` may be cut short (SIGPIPE), which pipefail reports as a failure.
installed() {
  local status
  status=$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null) || return 1
  [[ $status == "install ok installed" ]]
}

missing=()
for p in "${PACKAGES[@]}"; do
  if ! installed "$p"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
