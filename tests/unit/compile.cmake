# Compiler and emitter: exact code for a table of constructs, code bytes, line tables, error
# messages and the limits of fixed-width fields.
#
# The compiler makes generator functions, so the test links only once the generator types
# are defined in the core.
set(_ov_have_gen_types FALSE)
file(GLOB _ov_py_srcs ${CMAKE_SOURCE_DIR}/py/*.cpp)
foreach(_f ${_ov_py_srcs})
  file(STRINGS ${_f} _ov_m REGEX "(ov_obj_type_t|OBJ_TYPE[A-Z_]*\\()[^;]*ov_type_gen_wrap")
  if(_ov_m)
    set(_ov_have_gen_types TRUE)
  endif()
endforeach()
if(_ov_have_gen_types)
  get_property(_ov_core_libs GLOBAL PROPERTY OV_FIRMWARE_LIBS)
  ov_unit_test(compile_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/compile_test.cpp
    LIBS ov_dump ${_ov_core_libs})
endif()
