#!/usr/bin/env bash
# Installs what is missing (Debian 12), builds, and runs the application or the tests.
#   tools/dev.sh run    build and start the application on the sample data
#   tools/dev.sh test   build and run every test; non-zero on any failure
#   tools/dev.sh build  build only
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-build}
build_dir=${LUMORA_BUILD_DIR:-build}

install_packages() {
  mapfile -t wanted < <(grep -v '^\s*#' tools/packages.txt | grep -v '^\s*$')
  missing=()
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends "${missing[@]}"
}

build() {
  export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/lumora-ccache}
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMORA_DEBUG_INFO=OFF >/dev/null
  cmake --build "$build_dir" -j "$(nproc)"
}

install_packages
build
case "$mode" in
  run)
    if [ -x "$build_dir/lumora-editor" ]; then
      exec "$build_dir/lumora-editor" "${@:2}"
    else
      echo "Built everything; the application window (lumora-editor) is not built yet."
    fi
    ;;
  test)
    cd "$build_dir"
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"
    ;;
  build) ;;
  *) echo "usage: tools/dev.sh run|test|build" >&2; exit 2 ;;
esac
