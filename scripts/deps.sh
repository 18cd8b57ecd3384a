# Sourced by the scripts: installs the Debian packages the build needs, only those that are missing.
ZORB_PACKAGES=(
  cmake ninja-build g++ pkg-config
  libbullet-dev libsdl2-dev libsdl2-mixer-dev libsqlite3-dev nlohmann-json3-dev libglm-dev libstb-dev
  fonts-dejavu-core libgles-dev libegl-dev libgl1-mesa-dri libegl-mesa0
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
)

zorb_install_missing() {
  local missing=()
  for p in "${ZORB_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
