# The product front end.
set(BRIMLET_ACCOUNT_SERVICE_URL "" CACHE STRING "Account service project URL (https://<ref>.supabase.co); empty: no accounts")
set(BRIMLET_ACCOUNT_SERVICE_ANON_KEY "" CACHE STRING "Account service anonymous (public) key")
configure_file(src/config/brimlet-config.cpp.in ${CMAKE_CURRENT_BINARY_DIR}/generated/brimlet-config.cpp @ONLY)

add_library(brimlet_ui STATIC
  src/lib/account-client.cpp
  src/lib/account-service.cpp
  src/ui/brimlet-app.cpp
  src/ui/brimlet-loading-view.cpp
  src/ui/auth/auth-link.cpp
  src/ui/auth/auth-styles.cpp
  src/ui/auth/brimlet-login.cpp
  src/ui/auth/brimlet-onboarding.cpp
  src/ui/chat/brimlet-chat.cpp
  src/ui/chat/brimlet-chat-script.cpp
  src/ui/chat/brimlet-chat-view.cpp
  ${CMAKE_CURRENT_BINARY_DIR}/generated/brimlet-config.cpp
)
target_link_libraries(brimlet_ui PUBLIC ui_runtime)
if(EMSCRIPTEN)
  add_web_module(brimlet createBrimletModule
    SOURCES src/ui/brimlet-main.cpp src/lib/web/web-account-service.cpp
    LIBRARIES brimlet_ui)
endif()
