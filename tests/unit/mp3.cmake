# The Layer III decoder kit's frame layer (frame headers, sync search and frame information) and,
# where libmad is built in, MP3Decoder as its consumers see it.
ov_unit_test(mp3_frame_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/mp3/frame_test.cpp ${CMAKE_SOURCE_DIR}/lib/mp3/frame.cpp)
if(TARGET ov_lib_mp3_decode)
  get_property(_ov_mp3_libs GLOBAL PROPERTY OV_FIRMWARE_LIBS)
  ov_unit_test(mp3_decoder_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/mp3/decoder_test.cpp LIBS ${_ov_mp3_libs})
endif()
