# The display core's rotation and clipping and the display bus's address windows.
if(TARGET ov_displayio_display)
  get_property(_ov_display_libs GLOBAL PROPERTY OV_FIRMWARE_LIBS)
  ov_unit_test(display_bus_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/display/display_bus_test.cpp LIBS ${_ov_display_libs})
endif()
