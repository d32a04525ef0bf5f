# The gateway console.
add_library(console_ui STATIC
  src/ui/app.cpp
)
target_link_libraries(console_ui PUBLIC ui_runtime gateway_client)
if(EMSCRIPTEN)
  add_web_module(console createConsoleModule SOURCES src/ui/console-main.cpp LIBRARIES console_ui)
endif()
