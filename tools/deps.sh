# Debian packages the project needs to build, run and test; sourced by run.sh and test.sh.
VELDRV_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev libjpeg62-turbo-dev libxcb1-dev libx11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils imagemagick openbox
  fonts-liberation fonts-dejavu-core desktop-file-utils
  librsvg2-bin dpkg-dev file lintian man-db
  liblxi-dev libtirpc-dev libavahi-client-dev
  avahi-daemon avahi-utils dbus-daemon iproute2
  poppler-utils ccache faketime
  libqt6sql6-sqlite libqt6sql6-psql postgresql sqlite3
  bash-completion
  libpodofo-dev libssl-dev
)

# Installs what is missing when run as root; otherwise prints the command and fails.
ensure_packages() {
  local missing=() p
  for p in "${VELDRV_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  else
    echo "These Debian packages are missing. Install them with:" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    return 1
  fi
}

# Compiles through ccache, so a rebuild, or a build in a second checkout of the project, reuses
# what is already compiled. Paths taken relative to the checkout let checkouts share the cache.
use_compiler_cache() {
  command -v ccache >/dev/null || return 0
  : "${CCACHE_BASEDIR:=$PWD}" "${CCACHE_NOHASHDIR:=1}"
  : "${CMAKE_C_COMPILER_LAUNCHER:=ccache}" "${CMAKE_CXX_COMPILER_LAUNCHER:=ccache}"
  export CCACHE_BASEDIR CCACHE_NOHASHDIR CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER
}
