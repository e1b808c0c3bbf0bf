# Shared by the kernel's test scripts, which source it.

trim_line_ends() { # prints the file without its trailing CR and LF characters
  local text
  text=$(cat "$1"; printf x)
  text=${text%x}
  while [[ $text == *$'\n' || $text == *$'\r' ]]; do text=${text%?}; done
  printf '%s' "$text"
}
