# The load-time flow check of code blocks: everything the compiler emits passes, crafted
# blocks that would leave their frame do not.
get_property(_ov_core_libs GLOBAL PROPERTY OV_FIRMWARE_LIBS)
ov_unit_test(bcverify_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bcverify_test.cpp
  LIBS ${_ov_core_libs})
target_compile_definitions(bcverify_test PRIVATE OV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
