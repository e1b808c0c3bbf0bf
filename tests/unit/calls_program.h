// A program with calls two deep, for the tests of the debugging interface
// and of the debug adapter: it reads a number (give it "5"), adds 2 to it in
// a routine that calls a leaf twice, prints it, does so again and exits with
// the result (" 7  9 ", status 9). The tests name its lines.
#pragma once

inline const char *const calls_program =
    "rem reads a number, adds 2 to it twice and prints each result\n"  // 1
    " getword\n"                                                       // 2
    " call @twice\n"                                                   // 3
    " printdec\n"                                                      // 4
    " call @twice\n"                                                   // 5
    " printdec\n"                                                      // 6
    " exit\n"                                                          // 7
    "\n"                                                               // 8
    ":twice\n"                                                         // 9
    " call @inc\n"                                                     // 10
    " call @inc\n"                                                     // 11
    " ret\n"                                                           // 12
    ":inc\n"                                                           // 13
    " r1=1\n"                                                          // 14
    " r0=r0+r1\n"                                                      // 15
    " ret\n";                                                          // 16
