# Supervisor support: background callbacks, the counted tick, delays and automatic reload.
get_property(_ov_fw_libs GLOBAL PROPERTY OV_FIRMWARE_LIBS)
ov_unit_test(supervisor_test SOURCES foundation/supervisor_test.cpp LIBS ${_ov_fw_libs})
