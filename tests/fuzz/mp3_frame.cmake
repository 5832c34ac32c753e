# The Layer III frame layer under libFuzzer: sync search, headers and frame information over any
# bytes and, with libmad, the decoding of every frame found; the corpus holds a few hand-made
# frames of each MPEG version.
if(OV_LIBMAD AND OV_LIBMAD_INCLUDE)
  ov_fuzz_target(mp3_frame_fuzz
    SOURCES mp3_frame_fuzz.cpp ${CMAKE_SOURCE_DIR}/lib/mp3/frame.cpp ${CMAKE_SOURCE_DIR}/lib/mp3/decoder.cpp
      ${OV_LIBMAD}
    FLAGS -DOV_MP3_DECODE=1 -I${OV_LIBMAD_INCLUDE}
    SECONDS 20)
else()
  ov_fuzz_target(mp3_frame_fuzz SOURCES mp3_frame_fuzz.cpp ${CMAKE_SOURCE_DIR}/lib/mp3/frame.cpp SECONDS 20)
endif()
