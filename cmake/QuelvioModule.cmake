# quelvio_add_module(<target> URI <uri> [SOURCES ...] [QML_FILES ...] [RESOURCES ...] [DEPENDS ...])
# One subsystem: a static library with its own QML module, compiled with the shared precompiled header.
function(quelvio_add_module target)
  cmake_parse_arguments(ARG "" "URI" "SOURCES;QML_FILES;RESOURCES;DEPENDS" ${ARGN})
  qt_add_library(${target} STATIC)
  if(ARG_URI)
    string(REPLACE "." "/" module_path ${ARG_URI})
    qt_add_qml_module(${target}
      URI ${ARG_URI}
      VERSION 1.0
      OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/qml/${module_path}
      RESOURCE_PREFIX /qt/qml
      SOURCES ${ARG_SOURCES}
      QML_FILES ${ARG_QML_FILES}
      RESOURCES ${ARG_RESOURCES})
  else()
    target_sources(${target} PRIVATE ${ARG_SOURCES})
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/app)
  target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
  target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/app/core/Precompiled.h)
endfunction()
