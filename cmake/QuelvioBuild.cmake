# Build-wide settings: language level, fast rebuilds, warnings, sanitizers.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "" FORCE)
endif()

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  message(WARNING "g++ ${CMAKE_CXX_COMPILER_VERSION} miscompiles some coroutines; build with clang (tools/build.sh does).")
endif()

# ccache through a launcher that makes it hit in any folder a clone lives in (the script says how).
find_program(QUELVIO_CCACHE ccache)
if(QUELVIO_CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_CURRENT_LIST_DIR}/../tools/ccache-launcher.sh)
  # A precompiled header with its build time inside would differ at every build.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
  endif()
endif()

find_program(QUELVIO_MOLD mold)
if(QUELVIO_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
include(${CMAKE_CURRENT_LIST_DIR}/QuelvioWerror.cmake)

# For the sanitizer pass of the tests (tools/sanitize.sh): UBSan findings abort like ASan's. Clang 14
# cannot emit the function-type check for a coroutine ("Cannot represent a difference across
# sections", LLVM issue 49689), so that one check is off.
option(QUELVIO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(QUELVIO_SANITIZE)
  set(sanitizers -fsanitize=address,undefined -fno-sanitize=function -fno-sanitize-recover=undefined
                 -fno-omit-frame-pointer)
  add_compile_options(${sanitizers})
  add_link_options(${sanitizers})
endif()

# Everything lands beside the host so that it finds data/app.so when run from the build tree.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(QUELVIO_DATA_DIR ${CMAKE_BINARY_DIR}/bin/data)
