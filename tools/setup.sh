#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Vantry need.
# Only what is missing is installed, so a second run costs a few dpkg queries.
set -euo pipefail
pkgs=(cmake ninja-build g++ clang pkg-config
      # The fuzzers' sanitizer and libFuzzer runtimes, which clang only recommends.
      libclang-rt-14-dev
      # llvm-symbolizer, without which the fuzzers' reports name no function, file or line.
      llvm-14
      libturbojpeg0-dev libjpeg-dev libgif-dev libcurl4-openssl-dev
      qt6-base-dev libx11-dev qt6-webengine-dev libcpp-httplib-dev
      # Shared memory with the X server (MIT-SHM), which the root window's picture goes through.
      libxext-dev
      libgtest-dev
      # setfacl, for the tests of the wallpaper folder's guard against access lists.
      acl
      # fontconfig's headers: the start reads the font configuration itself.
      libfontconfig-dev
      # The desktop's opener, which the program's links hand their addresses to.
      xdg-utils
      xvfb xauth x11-apps x11-utils imagemagick libjpeg-turbo-progs
      # The front-end tests that run the windows under real window managers, and the tray test's
      # stand-alone notification area.
      openbox mwm trayer
      # The benchmarks' references and what drives them: `curl -o` for the download,
      # `feh --bg-fill` and `nitrogen --set-zoom-fill` for the wallpaper; xdotool for the clicks of
      # the tray test and of the online figures.
      curl feh nitrogen xdotool
      # The RealDesktop tests: a private session bus, gsettings on dconf with the desktops'
      # background schemas, and xfconf.
      dbus libglib2.0-bin dconf-service dconf-gsettings-backend gsettings-desktop-schemas
      mate-desktop-common cinnamon-desktop-data xfconf
      # Libraries Debian only recommends, which --no-install-recommends leaves out: xfconf-query
      # cannot start without its library.
      libxfconf-0-3)

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "setup: installing the ${#missing[@]} missing packages needs root, and there is no sudo: run tools/setup.sh as root, or install and configure sudo" >&2
      exit 1
    fi
    sudo_cmd="sudo"
  fi
  echo "setup: installing ${#missing[@]} missing packages: ${missing[*]}"
  echo "setup: the first run on a bare machine downloads about 390 MB and takes a few minutes"
  export DEBIAN_FRONTEND=noninteractive
  echo "setup: reading the package lists"
  $sudo_cmd apt-get update -qq
  # One line per package fetched, unpacked and set up, so a long first run is seen to progress.
  $sudo_cmd apt-get install -y -q --no-install-recommends "${missing[@]}" |
    { grep --line-buffered -E '^(Get:|Unpacking |Setting up )' || true; } | sed -u 's/^/setup: /'
  echo "setup: done"
fi
