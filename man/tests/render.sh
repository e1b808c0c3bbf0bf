# Sourced by the page checks: render PAGE prints the page as man shows it,
# in plain ASCII, without hyphenation, so that no name is broken.
render() {
  LC_ALL=C MANWIDTH=300 MANROFFOPT=-rHY=0 MAN_KEEP_FORMATTING= man -l "$1" 2>/dev/null | col -b
}
