# Shared by scripts/run, scripts/test, scripts/bench and scripts/package: set
# up the machine, then configure a build folder from its preset in
# CMakePresets.json (build/<preset>).
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

tessary_setup() {
  "$ROOT/scripts/setup"
}

# tessary_configure PRESET: configures build/PRESET when it has not been, or
# afresh when the presets changed since (a changed flag is never silently
# ignored); CMake re-configures itself when its own files change.
tessary_configure() {
  local preset="$1"
  local dir="$ROOT/build/$preset"
  local stamp="$dir/.tessary-presets"
  if [ ! -f "$dir/CMakeCache.txt" ] || ! cmp -s "$ROOT/CMakePresets.json" "$stamp"; then
    local fresh=()
    [ -f "$dir/CMakeCache.txt" ] && fresh=(--fresh)
    (cd "$ROOT" && cmake --preset "$preset" "${fresh[@]}" >/dev/null)
    cp "$ROOT/CMakePresets.json" "$stamp"
  fi
}
