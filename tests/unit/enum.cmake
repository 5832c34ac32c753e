# Enumeration members shared by the Python-facing layers.
get_property(_ov_core_libs GLOBAL PROPERTY OV_FIRMWARE_LIBS)
ov_unit_test(enum_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/enum_test.cpp LIBS ${_ov_core_libs})
