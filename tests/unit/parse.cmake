# Parser: trees, folding, constants, errors; number literals.
get_property(_ov_core_libs GLOBAL PROPERTY OV_FIRMWARE_LIBS)
ov_unit_test(parse_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/parse_test.cpp ${CMAKE_CURRENT_LIST_DIR}/parsenum_test.cpp
  LIBS ov_dump ${_ov_core_libs})

# Again with the collector running before every allocation: every object the parser holds must be
# reachable from its stacks, its chunks or the lexer.
if(TARGET ov_mem_test_stress)
  set(_ov_stress_libs ${_ov_core_libs})
  list(TRANSFORM _ov_stress_libs REPLACE "^ov_mem$" "ov_mem_test_stress")
  ov_unit_test(parse_test_stress
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/parse_test.cpp ${CMAKE_CURRENT_LIST_DIR}/parsenum_test.cpp
    LIBS ov_dump ${_ov_stress_libs})
endif()
