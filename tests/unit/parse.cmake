# Parser: trees, folding, constants, errors; number literals.
get_property(_ov_core_libs GLOBAL PROPERTY OV_FIRMWARE_LIBS)
ov_unit_test(parse_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/parse_test.cpp ${CMAKE_CURRENT_LIST_DIR}/parsenum_test.cpp
  LIBS ov_dump ${_ov_core_libs})
ov_parse_test_link_options(parse_test)
