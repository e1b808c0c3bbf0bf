// The emulator library loses a 512-byte map of the code in a page, which it
// makes when a program writes again and again to a page that it translated
// code from (fuzz/dosrun/crashes/unicorn_code_bitmap_leak.exe run on the
// library alone leaks it too). The tests of programs that store into their
// own code meet it; LeakSanitizer, where it runs, exempts that allocation
// alone and checks all others.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:tb_invalidate_phys_page_fast_x86_64\n";
}
