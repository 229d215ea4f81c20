# The headers of app/core/Precompiled.h, named as it includes them: CMake's header that includes
# them then holds no path of this clone, so the compiler cache hits in any folder.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../app/core/Precompiled.h quelvio_precompiled REGEX "^#include <")
list(TRANSFORM quelvio_precompiled REPLACE "^#include (<.*>).*$" "\\1")

# quelvio_add_module(<target> [URI <uri>] [SOURCES ...] [QML_FILES ...] [RESOURCES ...] [PUBLIC ...] [PRIVATE ...])
# One subsystem: a layer (below) whose folder is the one of the calling CMakeLists.txt. PUBLIC names
# what its headers include, PRIVATE what only its sources do.
function(quelvio_add_module target)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  quelvio_add_layer(${target} FOLDER ${folder} ${ARGN})
endfunction()

# quelvio_add_layer(<target> FOLDER <folder below app/> [URI <uri>] [SOURCES ...] [QML_FILES ...] [RESOURCES ...] [PUBLIC ...] [PRIVATE ...])
# A library whose include root holds only its own folder: code that links it can include its
# headers, and nothing else of app/ comes along. A layer that includes a header of a layer it
# does not depend on therefore fails to compile, which keeps the dependencies pointing down.
# With a URI the layer is also a QML module.
function(quelvio_add_layer target)
  cmake_parse_arguments(ARG "" "FOLDER;URI" "SOURCES;QML_FILES;RESOURCES;PUBLIC;PRIVATE" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  get_filename_component(parent ${root}/${ARG_FOLDER} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/app/${ARG_FOLDER} ${root}/${ARG_FOLDER} SYMBOLIC)
  if(ARG_SOURCES)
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
    target_include_directories(${target} PUBLIC ${root})
    target_link_libraries(${target} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
    target_precompile_headers(${target} PRIVATE ${quelvio_precompiled})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${root})
    target_link_libraries(${target} INTERFACE ${ARG_PUBLIC})
  endif()
endfunction()
