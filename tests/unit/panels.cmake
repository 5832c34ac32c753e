# The simulated display panels, fed byte streams as a display driver would send them.
ov_unit_test(panel_sharp_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/panels/panel_sharp_test.cpp
  LIBS ov_platform_host)
