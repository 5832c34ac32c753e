# The argument validators of native bindings.
get_property(_ov_core_libs GLOBAL PROPERTY OV_FIRMWARE_LIBS)
ov_unit_test(vm_argcheck_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/vm_argcheck_test.cpp
  LIBS ${_ov_core_libs})
