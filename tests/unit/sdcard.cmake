# The simulated SD card's SPI-mode protocol, byte by byte.
ov_unit_test(sdcard_model_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sdcard/sdcard_model_test.cpp
  LIBS ov_platform_host)
