# Build settings shared by the native parts; included once by the root build and by each part
# built on its own.
include_guard(GLOBAL)

# A compiler cache where one is installed; nothing requires it. The sloppiness settings let it
# cache sources compiled with a precompiled header.
if(NOT EMSCRIPTEN AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(TARVEL_CCACHE ccache)
  if(TARVEL_CCACHE)
    set(CMAKE_CXX_COMPILER_LAUNCHER
        ${CMAKE_COMMAND} -E env
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        ${TARVEL_CCACHE})
  endif()
endif()

# Headers nearly every source parses; precompiled once per target they save seconds per file.
set(TARVEL_PCH_COMMON <nlohmann/json.hpp> <string> <string_view> <vector> <optional> <algorithm>)

# Test programs compile without optimisation: a test file full of JSON tables builds in about
# two thirds of the time it takes at -O2, and runs as quickly, since the code under test sits in
# libraries built with the shipped flags.
function(tarvel_test_program target)
  if(NOT MSVC)
    target_compile_options(${target} PRIVATE
                           $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O0>)
  endif()
  target_precompile_headers(${target} PRIVATE <gtest/gtest.h> ${TARVEL_PCH_COMMON})
endfunction()
