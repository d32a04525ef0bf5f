# WebAssembly modules: one per front end, ES-module glue for Vite.
add_library(ui_runtime_web STATIC src/runtime/web/web-platform.cpp)
target_link_libraries(ui_runtime_web PUBLIC ui_runtime)


# add_web_module(name EXPORT_NAME sources... LIBRARIES libs...)
function(add_web_module name export_name)
  cmake_parse_arguments(MODULE "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${MODULE_SOURCES})
  target_link_libraries(${name} PRIVATE ${MODULE_LIBRARIES} ui_runtime_web)
  set_target_properties(${name} PROPERTIES SUFFIX ".mjs" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/out)
  target_link_options(${name} PRIVATE
    --bind --no-entry $<IF:$<CONFIG:MinSizeRel>,-Oz,-O2>
    -sMODULARIZE=1 -sEXPORT_ES6=1 -sEXPORT_NAME=${export_name}
    -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sTOTAL_STACK=1048576
    -sFILESYSTEM=0 -sDYNAMIC_EXECUTION=0)
endfunction()
