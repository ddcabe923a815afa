// Thread-sanitizer builds only: the software GL driver (Mesa's swrast/llvmpipe, used under Xvfb)
// runs its own uninstrumented threads, and the sanitizer reports their locking as races in our
// frame. Those reports are about the driver, not about this program; they are suppressed by
// module, so a race between our own threads is still reported.

extern "C" const char* __tsan_default_suppressions() {
    return "race:swrast_dri.so\n"
           "race:libgallium\n"
           "race:libLLVM\n";
}
