# The simulated board's GPIO, I2C, SPI and UART controllers with their peripheral models, and
# the board configuration file that attaches them.
ov_unit_test(peripherals_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/peripherals/peripherals_test.cpp
  LIBS ov_platform_host)
