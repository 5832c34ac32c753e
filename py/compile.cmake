# Bytecode format, emitter, scope analysis and compiler. The format helpers are a library of
# their own: tools and the interpreter use them without the compiler.
ov_firmware_library(ov_bc ${CMAKE_CURRENT_LIST_DIR}/bc.cpp)
ov_firmware_library(ov_compile
  ${CMAKE_CURRENT_LIST_DIR}/emitglue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/emitbc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scope.cpp
  ${CMAKE_CURRENT_LIST_DIR}/compile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/showbc.cpp)

# Programs that call the compiler link only once the generator types it uses are defined
# in the core (OV_COMPILER_LINKS, read by the disassembler tool and the compiler tests).
set(_ov_have_gen_types FALSE)
file(GLOB _ov_py_srcs ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
foreach(_f ${_ov_py_srcs})
  file(STRINGS ${_f} _ov_m REGEX "(ov_obj_type_t|OBJ_TYPE[A-Z_]*\\()[^;]*ov_type_gen_wrap")
  if(_ov_m)
    set(_ov_have_gen_types TRUE)
  endif()
endforeach()
set_property(GLOBAL PROPERTY OV_COMPILER_LINKS ${_ov_have_gen_types})
