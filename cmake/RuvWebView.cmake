# The web view's library: WebKitGTK (in this process, shown through XEmbed) and the
# component over it, opened by libruv when the first web view is made, so that runs
# and programs that show no page never load the web engine.
pkg_check_modules(RUV_WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.0 gtk+-3.0)
file(GLOB ruvwebkit_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/patcher/view/webkit/*.cpp")
add_library(ruvwebkit SHARED ${ruvwebkit_sources})
target_include_directories(ruvwebkit PRIVATE "${PROJECT_SOURCE_DIR}")
target_link_libraries(ruvwebkit PRIVATE ruv ruv_warnings PkgConfig::RUV_WEBKIT)
target_link_options(ruvwebkit PRIVATE LINKER:--no-undefined)
set_target_properties(ruvwebkit PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/lib"
    BUILD_RPATH "$ORIGIN")
add_dependencies(ruv_bundles ruvwebkit)
