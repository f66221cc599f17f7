#!/usr/bin/env bash
# Installs what is missing (Debian 12), builds, and runs the application or the tests.
#   tools/dev.sh run    build and start the application on the sample book, beside the sample
#                       print service on a free loopback port (LUMORA_SERVICE_URL tells the
#                       application where; orders land in build/print-service-uploads, or where
#                       LUMORA_UPLOADS names); closing the window stops both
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
  cmake --build "$build_dir" -j "${LUMORA_JOBS:-$(nproc)}"
}

install_packages
build
# Starts the sample print service on a free loopback port and prints its address; nothing when
# the service is not built or does not answer.
start_print_service() {
  local service
  service=$(find "$build_dir" -maxdepth 4 -type f -name lumora-print-service -perm -u+x 2>/dev/null | head -n 1)
  if [ -z "$service" ]; then
    echo "lumora-print-service is not built: starting the editor without the sample print service." >&2
    return 0
  fi
  service_dir=$(mktemp -d "${TMPDIR:-/tmp}/lumora-dev-XXXXXX")
  # Orders placed on the sample service leave their PDFs here, kept after the run.
  uploads_dir=${LUMORA_UPLOADS:-$PWD/$build_dir/print-service-uploads}
  mkdir -p "$uploads_dir"
  "$service" --port 0 --uploads "$uploads_dir" >"$service_dir/out" 2>"$service_dir/err" &
  service_pid=$!
  local line=""
  for _ in $(seq 1 100); do
    line=$(head -n 1 "$service_dir/out" 2>/dev/null || true)
    if [[ "$line" =~ ^http://127\.0\.0\.1:[0-9]+/$ ]]; then
      echo "Sample print service at $line (order uploads in $uploads_dir)" >&2
      service_url=$line
      return 0
    fi
    kill -0 "$service_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "lumora-print-service did not start: starting the editor without it." >&2
  stop_print_service
}

stop_print_service() {
  if [ -n "${service_pid:-}" ]; then
    kill -TERM "$service_pid" 2>/dev/null || true
    wait "$service_pid" 2>/dev/null || true
    service_pid=""
  fi
  [ -n "${service_dir:-}" ] && rm -rf "$service_dir"
  service_dir=""
}

# A German UTF-8 locale (decimal comma), generated when missing; prints its name, nothing when it
# cannot be had.
ensure_comma_locale() {
  local name=de_DE.UTF-8
  if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
    local sudo_cmd=""
    [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo -n"
    if command -v localedef >/dev/null && [ -e /usr/share/i18n/locales/de_DE ]; then
      $sudo_cmd localedef -i de_DE -f UTF-8 "$name" >&2 || true
    fi
    locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8' || return 0
  fi
  echo "$name"
}

case "$mode" in
  run)
    if [ ! -x "$build_dir/lumora-editor" ]; then
      echo "Built everything; the application window (lumora-editor) is not built yet."
      exit 0
    fi
    service_pid="" service_dir="" service_url=""
    trap stop_print_service EXIT
    start_print_service
    # The editor, pointed at the service; closing its window ends the run and the service.
    # Without files named, it opens the sample book.
    books=("${@:2}")
    # The shipped sample stays as it is: the editor opens a copy of it in the user's data folder,
    # renewed only when the shipped one is newer.
    if [ ${#books[@]} -eq 0 ] && [ -f data/samples/sample-book.kvd ]; then
      samples="${XDG_DATA_HOME:-$HOME/.local/share}/Zudidodi/LumoraEditor/samples"
      mkdir -p "$samples"
      cp -u data/samples/sample-book.kvd "$samples/sample-book.kvd"
      books=("$samples/sample-book.kvd")
    fi
    editor_status=0
    if [ -n "$service_url" ]; then
      LUMORA_SERVICE_URL="$service_url" "$build_dir/lumora-editor" "${books[@]}" || editor_status=$?
    else
      "$build_dir/lumora-editor" "${books[@]}" || editor_status=$?
    fi
    stop_print_service
    exit "$editor_status"
    ;;
  test)
    cd "$build_dir"
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"
    # Files and drawings must not follow the user's locale: the suite again under a decimal comma.
    comma_locale=$(ensure_comma_locale)
    if [ -n "$comma_locale" ]; then
      echo "The tests again under LC_ALL=$comma_locale"
      LC_ALL=$comma_locale QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"
    else
      echo "No locale with a decimal comma could be made (locales, localedef): its run is left out." >&2
    fi
    ;;
  build) ;;
  *) echo "usage: tools/dev.sh run|test|build" >&2; exit 2 ;;
esac
