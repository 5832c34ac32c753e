# The audio core below the Python layer: fixed-point helpers, mixing, envelopes, filters, LFOs,
# synthesis passes and sample buffers.
get_property(_ov_core_libs GLOBAL PROPERTY OV_FIRMWARE_LIBS)
ov_unit_test(audio_fixed_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio/fixed_point_test.cpp LIBS ${_ov_core_libs})
ov_unit_test(audio_mixer_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio/mixer_test.cpp LIBS ${_ov_core_libs})
ov_unit_test(audio_synth_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio/synth_test.cpp LIBS ${_ov_core_libs})
ov_unit_test(audio_samples_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio/samples_test.cpp LIBS ${_ov_core_libs})
