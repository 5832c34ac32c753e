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
  target_link_libraries(${name} PUBLIC ov_firmware_flags)
  set_property(GLOBAL APPEND PROPERTY OV_FIRMWARE_LIBS ${name})
endfunction()

# Sources that only exist on the host (the simulator's own entry, developer tools).
function(ov_host_library name)
  add_library(${name} STATIC ${ARGN})
  set_property(GLOBAL APPEND PROPERTY OV_HOST_LIBS ${name})
endfunction()

macro(ov_include_fragments)
  file(GLOB _ov_frags CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  list(SORT _ov_frags)
  foreach(_f ${_ov_frags})
    include(${_f})
  endforeach()
endmacro()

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
  target_link_libraries(kelvantir PRIVATE ov_firmware_flags)
  ov_link_firmware(kelvantir)
endfunction()
