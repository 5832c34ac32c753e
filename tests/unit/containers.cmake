# Containers through the C interface: JSON printing, dictionary and list helpers.
get_property(_ov_core_libs GLOBAL PROPERTY OV_FIRMWARE_LIBS)
ov_unit_test(containers_test SOURCES types/containers_test.cpp mpz_obj_stubs.cpp LIBS ${_ov_core_libs})
