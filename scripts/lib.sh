# Shared by scripts/run, scripts/test and scripts/bench: set up the machine,
# then configure a build folder once (CMake re-configures itself on changes).
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

tessary_setup() {
  "$ROOT/scripts/setup"
}

# tessary_configure BUILD_DIR [cmake options...]
tessary_configure() {
  local dir="$1"; shift
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  fi
}
