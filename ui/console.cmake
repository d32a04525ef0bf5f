# The gateway console.
set(CONSOLE_GENERATED ${CMAKE_CURRENT_BINARY_DIR}/console-generated)
file(MAKE_DIRECTORY ${CONSOLE_GENERATED}/i18n/lib)

# English is built in; the other locale tables are separate assets of the
# bundle (see web/console-entry.js).
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/i18n/locales/en.json)
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/src/i18n/locales/en.json EN_TABLE_JSON)
configure_file(src/i18n/lib/en-table.cpp.in ${CONSOLE_GENERATED}/i18n/lib/en-table.cpp @ONLY)

# Punctuation, symbol and right-to-left script ranges from Debian's
# unicode-data package.
set(UNICODE_DATA_DIR /usr/share/unicode CACHE PATH "Unicode Character Database folder")
add_custom_command(
  OUTPUT ${CONSOLE_GENERATED}/text-direction-tables.inc
  COMMAND node ${CMAKE_CURRENT_SOURCE_DIR}/src/ui/components/generate-text-direction-tables.mjs
          ${UNICODE_DATA_DIR} ${CONSOLE_GENERATED}/text-direction-tables.inc
  DEPENDS src/ui/components/generate-text-direction-tables.mjs
          ${UNICODE_DATA_DIR}/UnicodeData.txt ${UNICODE_DATA_DIR}/Scripts.txt
  VERBATIM)

add_library(console_ui STATIC
  src/ui/app.cpp
  src/ui/app-gateway.cpp
  src/ui/app-render.cpp
  src/ui/app-settings.cpp
  src/ui/icons.cpp
  src/ui/controllers/exec-approval.cpp
  src/ui/controllers/overview-loads.cpp
  src/ui/controllers/presence.cpp
  src/ui/views/dialogs.cpp
  src/ui/views/instances.cpp
  src/ui/views/overview.cpp
  src/ui/format.cpp
  src/ui/navigation.cpp
  src/ui/storage.cpp
  src/ui/components/external-links.cpp
  src/ui/components/text-direction.cpp
  ${CONSOLE_GENERATED}/text-direction-tables.inc
  src/i18n/lib/translate.cpp
  ${CONSOLE_GENERATED}/i18n/lib/en-table.cpp
  ${CMAKE_SOURCE_DIR}/src/infra/format-time/format-time.cpp
)
target_include_directories(console_ui PUBLIC src ${CMAKE_SOURCE_DIR}/src PRIVATE ${CONSOLE_GENERATED})
target_link_libraries(console_ui PUBLIC ui_runtime gateway_client)
if(EMSCRIPTEN)
  add_web_module(console createConsoleModule SOURCES src/ui/console-main.cpp LIBRARIES console_ui)
endif()
