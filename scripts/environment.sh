# Sourced by the scripts: installs the packages they need and builds a CMake preset. Neither reads
# standard input nor writes to standard output, which may be carrying video.
# shellcheck shell=bash disable=SC2034

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

build_packages=(g++ cmake ninja-build libcli11-dev)
test_packages=("${build_packages[@]}" libgtest-dev libgmock-dev libde265-dev pkg-config)

# require_packages PACKAGE...: installs those of the Debian packages that are missing.
require_packages() {
  if ! command -v apt-get >/dev/null; then
    echo "Not Debian or Ubuntu: assuming that the likes of these are installed: $*" >&2
    return
  fi
  local package missing=()
  for package; do
    [[ $(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null) == installed* ]] ||
      missing+=("$package")
  done
  ((${#missing[@]})) || return 0

  local apt=(env DEBIAN_FRONTEND=noninteractive apt-get -qq)
  ((EUID == 0)) || apt=(sudo "${apt[@]}")
  echo "Installing ${missing[*]}" >&2
  {
    "${apt[@]}" update || echo "Going on with the package lists at hand" # one stale source is common
    "${apt[@]}" install -y --no-install-recommends "${missing[@]}"
  } </dev/null >&2
}

# quietly COMMAND...: shows the command's output only when it fails.
quietly() {
  local output
  output=$("$@" 2>&1) || {
    echo "$output" >&2
    return 1
  }
}

# build PRESET: configures and builds the preset in build/PRESET.
build() (
  cd "$root" && quietly cmake --preset "$1" && cmake --build --preset "$1"
) </dev/null >&2

# with_fixed_addresses COMMAND...: the sanitizer runtimes of GCC 12 and Clang 14 crash at start-up
# under kernels that randomise more than 28 address bits. Containers may forbid the remedy.
with_fixed_addresses() {
  if setarch -R true 2>/dev/null; then setarch -R "$@"; else "$@"; fi
}
