# Build helpers shared by every area of the tree.
#
# Each area registers its firmware code with ov_firmware_library(); the board binary
# and the tests link the registered libraries as one group. An area directory may hold
# several *.cmake fragments (one per subject, e.g. py/parse.cmake): ov_include_fragments()
# pulls them all in, so independent pieces can be added without editing a shared list.

set(OV_GENHDR_DIR ${CMAKE_BINARY_DIR}/genhdr/genhdr)
file(MAKE_DIRECTORY ${OV_GENHDR_DIR})

# Flags for code that runs on the board: C-style C++, errors are Python exceptions.
add_library(ov_firmware_flags INTERFACE)
target_compile_options(ov_firmware_flags INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti>)

function(ov_firmware_library name)
  add_library(${name} STATIC ${ARGN})
  # Private: tests that link a firmware library keep their own flags (GoogleTest needs RTTI).
  target_link_libraries(${name} PRIVATE ov_firmware_flags)
  if(TARGET ov_genhdr)
    add_dependencies(${name} ov_genhdr)
  endif()
  set_property(GLOBAL APPEND PROPERTY OV_FIRMWARE_LIBS ${name})
endfunction()

# Sources that only exist on the host (the simulator's own entry, developer tools).
function(ov_host_library name)
  add_library(${name} STATIC ${ARGN})
  if(TARGET ov_genhdr)
    add_dependencies(${name} ov_genhdr)
  endif()
  set_property(GLOBAL APPEND PROPERTY OV_HOST_LIBS ${name})
endfunction()

macro(ov_include_fragments)
  file(GLOB _ov_frags CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  list(SORT _ov_frags)
  foreach(_f ${_ov_frags})
    include(${_f})
  endforeach()
endmacro()

# The core's module table names modules outside the core weakly, and a weak name alone pulls
# nothing out of a static library: a library that defines a module registers its symbol here,
# and every firmware link asks the linker for it.
if(NOT TARGET ov_module_registry)
  add_library(ov_module_registry INTERFACE)
endif()
# A board build may leave some out (OV_MODULES_EXCLUDE: symbols of modules it cannot carry).
function(ov_register_module symbol)
  if(NOT symbol IN_LIST OV_MODULES_EXCLUDE)
    set_property(TARGET ov_module_registry APPEND PROPERTY INTERFACE_LINK_OPTIONS "LINKER:--undefined=${symbol}")
  endif()
endfunction()

# Links all registered firmware libraries into `target` as one resolution group.
function(ov_link_firmware target)
  get_property(libs GLOBAL PROPERTY OV_FIRMWARE_LIBS)
  get_property(hlibs GLOBAL PROPERTY OV_HOST_LIBS)
  set(all ${hlibs} ${libs})
  if(all)
    list(JOIN all "," joined)
    target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,${joined}>")
  endif()
  target_link_libraries(${target} PRIVATE pthread)
endfunction()

function(ov_add_board_binary)
  get_property(main_src GLOBAL PROPERTY OV_BOARD_MAIN)
  if(NOT main_src)
    return()
  endif()
  add_executable(kelvantir ${main_src})
  # The board carries every module; the host tools that also link the firmware need none.
  target_link_libraries(kelvantir PRIVATE ov_firmware_flags ov_module_registry)
  ov_link_firmware(kelvantir)
endfunction()

# An area directory: its own *.cmake fragments, then every subdirectory that has a CMakeLists.txt.
macro(ov_area)
  ov_include_fragments()
  file(GLOB _ov_subs LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _ov_subs)
  foreach(_s ${_ov_subs})
    if(IS_DIRECTORY ${_s} AND EXISTS ${_s}/CMakeLists.txt)
      add_subdirectory(${_s})
    endif()
  endforeach()
endmacro()

# A libFuzzer target, built with clang (32-bit, ASan+UBSan) straight from its sources, and a
# bounded ctest run over the checked-in corpus (new finds and crash files go to a scratch
# directory). The test run uses a fixed seed so that a result repeats; explore with other seeds
# by running the target by hand.
#   ov_fuzz_target(name SOURCES a.cpp b.cpp ... [SECONDS n] [DEPENDS targets...] [FLAGS flags...])
function(ov_fuzz_target name)
  cmake_parse_arguments(F "" "SECONDS" "SOURCES;DEPENDS;FLAGS" ${ARGN})
  if(OV_SAN OR NOT OV_FUZZ_ENABLED)
    return()
  endif()
  if(NOT F_SECONDS)
    set(F_SECONDS 60)
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${name})
  # One clang call builds the whole target, so it depends on every header of the tree.
  file(GLOB_RECURSE OV_SOURCE_HEADERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/py/*.h ${CMAKE_SOURCE_DIR}/lib/*.h
       ${CMAKE_SOURCE_DIR}/extmod/*.h ${CMAKE_SOURCE_DIR}/shared/*.h ${CMAKE_SOURCE_DIR}/supervisor/*.h)
  set(srcs)
  foreach(s ${F_SOURCES})
    get_filename_component(abs ${s} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND srcs ${abs})
  endforeach()
  add_custom_command(OUTPUT ${out}
    COMMAND ${OV_CLANGXX} -m32 -std=gnu++20 -g -O1 -fsanitize=fuzzer,address,undefined
            -fno-exceptions -fno-rtti -msse2 -mfpmath=sse -ffp-contract=off -DOV_FUZZING=1
            -I${CMAKE_SOURCE_DIR} -I${OV_GENHDR_DIR}/.. ${F_FLAGS} ${srcs} -o ${out}
    DEPENDS ${srcs} ${OV_SOURCE_HEADERS} ${F_DEPENDS}
    COMMENT "fuzz target ${name}")
  add_custom_target(${name}_build ALL DEPENDS ${out})
  if(TARGET ov_genhdr)
    add_dependencies(${name}_build ov_genhdr)
  endif()
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  set(scratch ${CMAKE_CURRENT_BINARY_DIR}/scratch/${name})
  add_test(NAME ${name}
    COMMAND sh -c "mkdir -p ${scratch} && exec ${out} -seed=1 -max_total_time=${F_SECONDS} -timeout=10 -rss_limit_mb=1024 -print_final_stats=0 -artifact_prefix=${scratch}/ ${scratch} ${corpus}")
endfunction()

find_program(OV_CLANGXX NAMES clang++ clang++-14)
if(OV_CLANGXX)
  set(OV_FUZZ_ENABLED ON)
endif()
