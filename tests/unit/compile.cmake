# Compiler and emitter: exact code for a table of constructs, code bytes, line tables, error
# messages and the limits of fixed-width fields.
get_property(_ov_core_libs GLOBAL PROPERTY OV_FIRMWARE_LIBS)
ov_unit_test(compile_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/compile_test.cpp
  LIBS ov_dump ${_ov_core_libs})
