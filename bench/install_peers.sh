# Sourced by the whole-run benchmarks: installs the Debian packages of their
# peers (programs only, never linked into zk) that are missing, and says so
# when it cannot.
#   install_peers LABEL PACKAGE...
install_peers() {
  local label="$1"
  shift
  local missing="" peer
  for peer in "$@"; do
    dpkg-query -W -f='${Status}' "$peer" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $peer"
  done
  [ -n "$missing" ] || return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  # shellcheck disable=SC2086
  if ! { $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing; }; then
    echo "$label: could not install$missing" >&2
  fi
}
