#!/usr/bin/env bash
# Installs with apt-get the Debian packages that building and testing Gridlux need, only those
# that are missing. Works as root without a terminal; uses sudo when run as another user.
#
#   scripts/install-deps.sh example   compiler, CMake, Ninja and TBB: enough for the examples
#   scripts/install-deps.sh all       everything the test configurations need (default)
#   scripts/install-deps.sh bench     all, plus the peer library the benchmarks compare with
set -euo pipefail

mode=${1:-all}
packages=(cmake ninja-build g++ libtbb-dev)
case "$mode" in
  example) ;;
  all | bench)
    packages+=(libgtest-dev libbenchmark-dev dpkg-dev xz-utils clang-format
               g++-multilib qemu-user libtbb-dev:i386 libgtest-dev:i386)
    [[ $mode == bench ]] && packages+=(libvtk9-dev)
    ;;
  *)
    echo "usage: $0 [example|all|bench]" >&2
    exit 2
    ;;
esac

native=$(dpkg --print-architecture)

# True when the package is installed; a name without an architecture means the native one.
installed() {
  local name=$1 arch=$native
  if [[ $name == *:* ]]; then
    arch=${name#*:}
    name=${name%%:*}
  fi
  dpkg-query -W -f='${Architecture} ${Status}\n' "$name" 2>/dev/null |
    grep -Eq "^($arch|all) install ok installed$"
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
if [[ ${#missing[@]} -eq 0 ]]; then
  echo "install-deps: all ${#packages[@]} packages present"
  exit 0
fi
echo "install-deps: installing ${missing[*]}"

sudo=()
if [[ $(id -u) -ne 0 ]]; then
  if command -v sudo > /dev/null; then
    sudo=(sudo -n)
  else
    echo "install-deps: missing packages (${missing[*]}) and not root; install them as root" >&2
    exit 1
  fi
fi

for p in "${missing[@]}"; do
  if [[ $p == *:i386 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo[@]}" dpkg --add-architecture i386
    break
  fi
done

export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" < /dev/null
