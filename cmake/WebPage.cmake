# The page: quorvix-dj.js/.wasm/.data plus the worker, the audio worklet and index.html, all in
# the build's bin folder, which scripts/web.sh serves. The assets are preloaded into the page's
# file system: the generated loops of a host build (QDJ_WEB_HOST_ASSETS) at /assets, the source
# tree's at /source-assets, and the two font families at /fonts.
set(QDJ_WEB_HOST_ASSETS "" CACHE PATH "The generated assets (loops) of a host build")
if(NOT QDJ_WEB_HOST_ASSETS OR NOT IS_DIRECTORY "${QDJ_WEB_HOST_ASSETS}")
    message(FATAL_ERROR "QDJ_WEB_HOST_ASSETS must name a host build's assets folder (see scripts/web.sh)")
endif()
set(QDJ_WEB_FONTS
    /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
    /usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf)
set(web ${CMAKE_SOURCE_DIR}/src/platform/web)
set(preload
    "--preload-file=${QDJ_WEB_HOST_ASSETS}@/assets"
    "--preload-file=${CMAKE_SOURCE_DIR}/assets@/source-assets")
foreach(font IN LISTS QDJ_WEB_FONTS)
    get_filename_component(name ${font} NAME)
    list(APPEND preload "--preload-file=${font}@/fonts/${name}")
endforeach()
set_target_properties(quorvix-dj PROPERTIES SUFFIX ".js" LINK_DEPENDS "${web}/page.js")
target_link_options(quorvix-dj PRIVATE
    -sPTHREAD_POOL_SIZE=12
    # The heap grows as loops load; the only JavaScript that reads it is the page glue.
    -Wno-pthreads-mem-growth
    -sALLOW_MEMORY_GROWTH=1
    -sINITIAL_MEMORY=268435456
    -sMAXIMUM_MEMORY=2147483648
    -sENVIRONMENT=web,worker
    -sMAX_WEBGL_VERSION=2
    -sFORCE_FILESYSTEM=1
    -lidbfs.js
    "-sEXPORTED_FUNCTIONS=_main,_qdj_state,_qdj_back"
    "-sEXPORTED_RUNTIME_METHODS=FS,UTF8ToString,addRunDependency,removeRunDependency"
    "--pre-js=${web}/page.js"
    ${preload})
add_custom_target(web_page ALL
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${web}/index.html ${web}/ring-worklet.js
            $<TARGET_FILE_DIR:quorvix-dj>
    DEPENDS ${web}/index.html ${web}/ring-worklet.js
    COMMENT "The page's files")
add_dependencies(web_page quorvix-dj)

# The mix's speed under Node.js, to set beside the desktop's (scripts/web-bench.sh).
add_executable(mix_speed ${CMAKE_SOURCE_DIR}/bench/audio/MixSpeed.cpp)
target_link_libraries(mix_speed PRIVATE engine_audio)
set_target_properties(mix_speed PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
target_link_options(mix_speed PRIVATE -Wno-pthreads-mem-growth -sENVIRONMENT=node,worker -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1
    -sINITIAL_MEMORY=134217728 -sNODERAWFS=1)
