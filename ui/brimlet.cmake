# The product front end.
add_library(brimlet_ui STATIC
  src/ui/brimlet-app.cpp
  src/ui/brimlet-loading-view.cpp
)
target_link_libraries(brimlet_ui PUBLIC ui_runtime)
if(EMSCRIPTEN)
  add_web_module(brimlet createBrimletModule SOURCES src/ui/brimlet-main.cpp LIBRARIES brimlet_ui)
endif()
