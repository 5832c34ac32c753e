# Port services and the stand-in kernel: outer heap, ticks and deadlines, idle sleep, interrupt
# masking, flash model and kernel objects.
get_property(_ov_fw_libs GLOBAL PROPERTY OV_FIRMWARE_LIBS)
ov_unit_test(port_test SOURCES foundation/port_test.cpp LIBS ${_ov_fw_libs})
ov_unit_test(platform_test SOURCES foundation/platform_test.cpp LIBS ${_ov_fw_libs})
