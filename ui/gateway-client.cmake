# The console's gateway connection: WebSocket client, device identity and
# device tokens. A library of its own so its tests need none of the views.
add_library(gateway_client STATIC
  src/ui/credential-vault.cpp
  src/ui/device-auth.cpp
  src/ui/device-identity.cpp
  src/ui/gateway.cpp
  src/ui/settings-token.cpp
)
target_link_libraries(gateway_client PUBLIC ui_runtime quorvane_protocol)

# The page-side harness the browser tests and the benchmark load.
if(EMSCRIPTEN)
  add_web_module(gateway-harness createGatewayHarnessModule
    SOURCES ${PROJECT_SOURCE_DIR}/bench/gateway/gateway-harness-main.cpp
    LIBRARIES gateway_client)
endif()
