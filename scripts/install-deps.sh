#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing Tallyport needs.
# Idempotent: packages already present are left alone and apt is not touched at all when
# nothing is missing.
set -euo pipefail

PACKAGES=(
  # toolchain
  g++ cmake ninja-build make pkg-config
  # the repository's source format (make format, checked by CI)
  clang-format git
  # Qt 6: core, network, widgets, print support, multimedia
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev libqt6svg6 qt6-l10n-tools
  # Qt's own texts (file, colour and printer dialogs, context menus) in Japanese
  qt6-translations-l10n
  libgl-dev
  # crypto (Blowfish for stored passwords) and TLS at run time
  libssl-dev ca-certificates openssl
  # card reader (PC/SC) and the virtual card stack the tests use
  libpcsclite-dev pcscd libccid vsmartcard-vpcd python3-virtualsmartcard python3-pycryptodome
  # the PC/SC test peer runs pcscd in namespaces of its own (unshare, nsenter, mount, ip)
  util-linux mount iproute2
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # a display of the tests' own and its tools: the program's window titles as a desktop shows them,
  # and keys typed into the program's boxes
  xvfb x11-utils xdotool
  # a window manager of the tests' own display: windows placed as a desktop frames them
  openbox
  # the stamp-record benchmark measures against SQLite
  libsqlite3-dev
  # real mail peers for the tests
  python3 python3-aiosmtpd dovecot-pop3d
  # fonts for Japanese text on screen and paper
  fonts-ipafont-gothic fonts-mplus fontconfig
  # printed pages to pictures in tests
  poppler-utils
  # printing: CUPS client library for the program, a private print server for the tests
  libcups2-dev cups-daemon cups-client cups-core-drivers
  # the ISO-2022-JP decoder of browsers (Node's TextDecoder) that reads the notices in tests
  nodejs
  # fuzz targets: clang with libFuzzer (make fuzz)
  clang-14 libclang-rt-14-dev
  # sound device for tests that play sounds
  pulseaudio
  # a FAT file system of a test's own, mounted through FUSE (the restore without hard links)
  dosfstools fusefat
)

# One query for every package: a query per package takes seconds, and `make run` asks each time.
installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null \
  | awk '/ install ok installed$/ { print $1 }' || true)
missing=()
for p in "${PACKAGES[@]}"; do
  if ! grep -qxF "$p" <<<"$installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# Package scripts that try to start system services (pcscd, dovecot) may complain that they
# are not allowed to in a container; that is harmless, the tests start their own instances.
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" \
  || $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
