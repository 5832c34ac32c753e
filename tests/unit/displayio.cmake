# displayio's native layer: the colour conversion core and pixel shaders as the scene graph
# calls them, bitmap dirty tracking and the rectangle arithmetic.
get_property(_ov_core_libs GLOBAL PROPERTY OV_FIRMWARE_LIBS)
ov_unit_test(displayio_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/displayio_test.cpp LIBS ${_ov_core_libs})
