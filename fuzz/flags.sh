# Sourced by the fuzzing scripts: target_flags NAME fills the array flags
# with the target's own libFuzzer flags from fuzz/NAME/flags, one flag a
# line; empty lines and lines starting with # are skipped.
target_flags() { # name
  flags=()
  [ -f "fuzz/$1/flags" ] || return 0
  local flag
  while IFS= read -r flag; do
    case $flag in '' | '#'*) ;; *) flags+=("$flag") ;; esac
  done < "fuzz/$1/flags"
}
