# The stream methods of the runtime, over a scripted stream.
get_property(_ov_core_libs GLOBAL PROPERTY OV_FIRMWARE_LIBS)
ov_unit_test(vm_stream_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/vm_stream_test.cpp
  LIBS ${_ov_core_libs})
