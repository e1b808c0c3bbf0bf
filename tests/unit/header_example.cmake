# Writes OUT, a C program made of the usage example in the comment at the top
# of HEADER (the lines indented by " *     "), so that the example is
# compiled as it is written. The example uses io, source and status.
file(STRINGS ${HEADER} lines)
set(body "")
foreach(line IN LISTS lines)
  if(line MATCHES "^ \\*     (.*)$")
    string(APPEND body "    ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
if(body STREQUAL "")
  message(FATAL_ERROR "no usage example in ${HEADER}")
endif()
file(WRITE ${OUT} "/* Made from the usage example of qelvm.h. */
#include \"qelvm.h\"

static int example(qel_io io, const char *source) {
    int status = -1;
${body}    return status;
}

int main(void) {
    qel_io io = {0, 0, 0};
    return example(io, \" r0=7\\n exit\\n\") == 7 ? 0 : 1;
}
")
