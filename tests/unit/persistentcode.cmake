# The compiled-module loader: header and kind answers, damaged files, nesting, round trips.
get_property(_ov_core_libs GLOBAL PROPERTY OV_FIRMWARE_LIBS)
ov_unit_test(persistentcode_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/persistentcode_test.cpp
  LIBS ${_ov_core_libs})
