#!/usr/bin/env bash
# Builds the libraries of the browser build from Debian's source packages with Emscripten, into a
# cache outside the clone: $QDJ_WEB_CACHE (default ~/.cache/quorvix-dj-web). Each library is
# rebuilt only when its stamp is missing; the stamp names the source version and this recipe's
# revision, so a new Debian version or a changed recipe rebuilds it. Prints the prefix.
#
#   bash scripts/web-deps.sh            # build what is missing
#   QDJ_WEB_CACHE=/tmp/empty bash scripts/web-deps.sh   # a cold build
set -euo pipefail

cache=${QDJ_WEB_CACHE:-$HOME/.cache/quorvix-dj-web}
src=$cache/src
prefix=$cache/prefix
stamps=$prefix/.stamps
jobs=${QDJ_WEB_JOBS:-4}
# Every library is compiled for shared memory (the engine renders sound on its own thread).
# The optimisation goes into the Release flags only: the configure checks then link at -O0,
# three times faster under Emscripten.
flags="-O3 -pthread"
threads="-pthread"
release="-O3 -DNDEBUG"
recipe=3   # raise when a recipe below changes: every library is rebuilt
# Emscripten's JavaScript passes need Debian's node modules (acorn), also under a Node.js from
# elsewhere that does not look in /usr/share/nodejs.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
mkdir -p "$src" "$prefix/include" "$prefix/lib" "$stamps"
log=$cache/build.log

# The version apt would fetch for a source package.
source_version() {
    apt-get source --print-uris "$1" 2>/dev/null | sed -n "s/^'[^']*' \([^ ]*\)\.dsc .*/\1/p" | head -n1 | sed 's/^[^_]*_//'
}

# Unpacks the source package once; prints its folder.
unpack() {
    local pkg=$1 version=$2
    local dir
    dir=$(find "$src" -maxdepth 1 -type d -name "${pkg}-$(echo "${version#*:}" | sed 's/-[^-]*$//')*" | head -n1)
    if [ -z "$dir" ]; then
        (cd "$src" && apt-get source "$pkg" >>"$log" 2>&1) || {
            echo "web-deps: apt-get source $pkg failed (are deb-src lines set up? run scripts/setup.sh web)" >&2
            exit 1
        }
        dir=$(find "$src" -maxdepth 1 -type d -name "${pkg}-$(echo "${version#*:}" | sed 's/-[^-]*$//')*" | head -n1)
    fi
    echo "$dir"
}

emcmake_build() {
    local dir=$1
    shift
    rm -rf "$dir/build-web"
    emcmake cmake -S "$dir" -B "$dir/build-web" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
        -DBUILD_SHARED_LIBS=OFF -DCMAKE_C_FLAGS="$threads" -DCMAKE_CXX_FLAGS="$threads" \
        -DCMAKE_C_FLAGS_RELEASE="$release" -DCMAKE_CXX_FLAGS_RELEASE="$release" "$@" >>"$log" 2>&1
    cmake --build "$dir/build-web" -j"$jobs" >>"$log" 2>&1
    cmake --install "$dir/build-web" >>"$log" 2>&1
}

build_sdl2() {
    emcmake_build "$1" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=ON -DSDL_THREADS=ON
}
build_sdl2_image() {
    emcmake_build "$1" -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_SVG=ON -DSDL2IMAGE_SAMPLES=OFF \
        -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF \
        -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_JPG=ON -DSDL2IMAGE_PNG=ON
}
build_freetype() {
    emcmake_build "$1" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
        -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}
build_sdl2_ttf() {
    emcmake_build "$1" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF
}
build_sqlite3() {
    # The amalgamation is made with the host's tools, then compiled for the web. Settings need
    # no shared-memory journal (WAL) and no extension loading.
    local dir=$1
    mkdir -p "$dir/amalgamation"
    if [ ! -f "$dir/amalgamation/sqlite3.c" ]; then
        (cd "$dir/amalgamation" && ../configure >>"$log" 2>&1 && make sqlite3.c >>"$log" 2>&1)
    fi
    emcc $flags -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_WAL \
        -DSQLITE_DEFAULT_MEMSTATUS=0 -c "$dir/amalgamation/sqlite3.c" -o "$dir/amalgamation/sqlite3.o"
    emar rcs "$prefix/lib/libsqlite3.a" "$dir/amalgamation/sqlite3.o"
    cp "$dir/amalgamation/sqlite3.h" "$prefix/include/"
    mkdir -p "$prefix/lib/pkgconfig"
    printf 'prefix=%s\nName: sqlite3\nDescription: SQLite\nVersion: %s\nLibs: -L${prefix}/lib -lsqlite3\nCflags: -I${prefix}/include\n' \
        "$prefix" "$2" >"$prefix/lib/pkgconfig/sqlite3.pc"
}
build_soundtouch() {
    # Its own -Ofast makes Emscripten 3.1.6 crash; the same maths at -O3 -ffast-math.
    sed -i 's/set(COMPILE_OPTIONS -Ofast)/set(COMPILE_OPTIONS -O3 -ffast-math)/' "$1/CMakeLists.txt"
    emcmake_build "$1" -DSOUNDSTRETCH=OFF -DSOUNDTOUCH_DLL=OFF -DOPENMP=OFF
}
build_soxr() {
    emcmake_build "$1" -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF -DWITH_OPENMP=OFF -DWITH_LSR_BINDINGS=OFF \
        -DWITH_AVFFT=OFF -DWITH_PFFFT=ON -DWITH_CR32S=OFF -DWITH_CR64S=OFF -DHAVE_WORDS_BIGENDIAN=0
}
build_pugixml() {
    emcmake_build "$1" -DPUGIXML_BUILD_TESTS=OFF
}
build_sndfile() {
    emcmake_build "$1" -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DENABLE_EXTERNAL_LIBS=OFF \
        -DENABLE_MPEG=OFF -DENABLE_CPACK=OFF -DBUILD_REGTEST=OFF -DINSTALL_MANPAGES=OFF -DENABLE_PACKAGE_CONFIG=ON
}
build_lame() {
    # Configured without --host: emconfigure supplies the compiler.
    local dir=$1
    # configure runs its test programs under Node.js, where a threaded one does not start
    # (-pthread is given to make only) and where Emscripten 3.1.6's loader must not find a
    # global fetch (Node.js 18 and later have one) to read the .wasm file with.
    (cd "$dir" && NODE_OPTIONS=--no-experimental-fetch emconfigure ./configure --prefix="$prefix" --disable-shared --enable-static --disable-frontend \
        --disable-gtktest --disable-decoder CFLAGS="$release" >>"$log" 2>&1 &&
        emmake make -j"$jobs" CFLAGS="$flags" >>"$log" 2>&1 && emmake make install >>"$log" 2>&1)
}

# Source package, build function, the packages it is built against (their stamps key it too).
libraries=(
    "libsdl2 build_sdl2"
    "libsdl2-image build_sdl2_image libsdl2"
    "freetype build_freetype"
    "libsdl2-ttf build_sdl2_ttf libsdl2 freetype"
    "sqlite3 build_sqlite3"
    "soundtouch build_soundtouch"
    "libsoxr build_soxr"
    "pugixml build_pugixml"
    "libsndfile build_sndfile"
    "lame build_lame"
)

emcc_version=$(emcc --version | head -n1 | awk '{print $NF == "()" ? $(NF-1) : $NF}')
declare -A keys versions builders needs
order=()
for entry in "${libraries[@]}"; do
    read -r pkg builder deps <<<"$entry"
    version=$(source_version "$pkg")
    if [ -z "$version" ]; then
        echo "web-deps: no source package $pkg (run scripts/setup.sh web to add Debian's deb-src lines)" >&2
        exit 1
    fi
    key="${pkg}_${version}_emcc${emcc_version}_r${recipe}"
    for dep in $deps; do key="${key}+${keys[$dep]}"; done
    keys[$pkg]=$(echo "$key" | md5sum | cut -c1-12)
    versions[$pkg]=$version builders[$pkg]=$builder needs[$pkg]=$deps
    order+=("$pkg")
done
built() { [ -f "$stamps/$1.${keys[$1]}" ]; }

# One library: unpack, build and install, with its own log; the stamp last.
build_one() {
    local pkg=$1 started dir
    started=$(date +%s)
    log=$cache/build-$pkg.log
    : >"$log"
    echo "web-deps: building $pkg ${versions[$pkg]}" >&2
    dir=$(unpack "$pkg" "${versions[$pkg]}")
    rm -f "$stamps/$pkg".*
    if ! "${builders[$pkg]}" "$dir" "${versions[$pkg]}"; then
        echo "web-deps: $pkg failed; the last lines of $log:" >&2
        tail -n 30 "$log" >&2
        return 1
    fi
    echo "${keys[$pkg]}" >"$stamps/$pkg.${keys[$pkg]}"
    echo "web-deps: $pkg done in $(($(date +%s) - started)) s" >&2
}

# In waves: every library whose own libraries are built goes at once (their configure steps
# run one check at a time, so side by side they use the machine).
skip=" ${QDJ_WEB_SKIP:-} "
while :; do
    wave=()
    for pkg in "${order[@]}"; do
        built "$pkg" && continue
        [[ "$skip" == *" $pkg "* ]] && continue
        ready=1
        for dep in ${needs[$pkg]}; do built "$dep" || ready=0; done
        [ $ready = 1 ] && wave+=("$pkg")
    done
    [ ${#wave[@]} -eq 0 ] && break
    pids=()
    for pkg in "${wave[@]}"; do
        build_one "$pkg" &
        pids+=($!)
    done
    failed=0
    for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
    [ $failed = 0 ] || exit 1
done
for pkg in "${order[@]}"; do
    if ! built "$pkg" && [[ "$skip" != *" $pkg "* ]]; then
        echo "web-deps: $pkg was not built" >&2
        exit 1
    fi
done

# Header-only libraries come from the Debian packages the desktop build uses.
for header in nlohmann CLI; do
    [ -e "$prefix/include/$header" ] || ln -s "/usr/include/$header" "$prefix/include/$header"
done
echo "$prefix"
