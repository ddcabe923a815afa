# The browser build (Emscripten): shared memory for the sound's own thread, C++ exceptions
# (components' faults are caught and logged), and 128-bit SIMD for the mix's vector code.
add_compile_options(-pthread -fexceptions -msimd128)
add_link_options(-pthread -fexceptions -msimd128)
# EM_ASM's JavaScript names its arguments $0, $1, ... and may have none.
add_compile_options(-Wno-dollar-in-identifier-extension -Wno-gnu-zero-variadic-macro-arguments)
# libc++ 13 has coroutines under std::experimental only (see platform/core/Coroutine.h).
add_compile_options(-Wno-deprecated-experimental-coroutine)
# The program reads its assets from the page's preloaded file system, not from the source tree.
set(QDJ_SOURCE_ASSETS /source-assets)
