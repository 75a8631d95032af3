# Shared by scripts/test and scripts/run: installs the Debian packages Quorvane
# needs, skipping those already present so that a second run is fast.
quorvane_install() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

QUORVANE_BUILD_DEPS=(build-essential cmake pkg-config libusb-dev libgtest-dev libgmock-dev
  libbenchmark-dev libwxgtk3.2-dev libcli11-dev libfuse3-dev)
# GTK's headers: the window's tests read what GTK itself shows (tooltips) and
# the GLib log of GTK's warnings.
QUORVANE_BUILD_DEPS+=(libgtk-3-dev)
# umockdev: the tests of the real USB path run libusb against a software
# receiver on a mocked /dev/bus/usb (tests/usbfs).
QUORVANE_TEST_DEPS=(xvfb xauth fonts-noto-cjk imagemagick umockdev libumockdev-dev)
# quorvane-mount's tests mount for real (fuse3's fusermount3) and copy with the
# usual tools; the window's tests move the real pointer with xdotool.
QUORVANE_TEST_DEPS+=(fuse3 rsync xdotool)
# A window manager: one window test starts the window under it, as on a desktop.
QUORVANE_TEST_DEPS+=(openbox)
# What the program needs at run time beyond its libraries: a font for the
# Korean texts.
QUORVANE_RUN_DEPS=(fonts-noto-cjk fuse3)
# What scripts/fuzz needs: clang with libFuzzer and the sanitizer runtimes.
QUORVANE_FUZZ_DEPS=(clang-14 libclang-rt-14-dev)
# What scripts/package-test needs: Debian's package checks, debootstrap for the
# clean system, and ImageMagick for the window's picture. The validators of
# the desktop entry and the AppStream metadata also run in the test suite.
QUORVANE_PACKAGE_DEPS=(dpkg-dev lintian debootstrap desktop-file-utils appstream imagemagick)
QUORVANE_TEST_DEPS+=(desktop-file-utils appstream)
