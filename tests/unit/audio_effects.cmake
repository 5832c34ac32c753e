# The audio effects below the Python layer: each process against values worked out by hand.
get_property(_ov_core_libs GLOBAL PROPERTY OV_FIRMWARE_LIBS)
ov_unit_test(audio_effects_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_effects/effects_test.cpp LIBS ${_ov_core_libs})
