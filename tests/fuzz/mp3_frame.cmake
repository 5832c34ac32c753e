# The Layer III frame layer under libFuzzer: sync search, headers and side information over any
# bytes; the corpus holds a few hand-made frames of each MPEG version.
ov_fuzz_target(mp3_frame_fuzz
  SOURCES mp3_frame_fuzz.cpp ${CMAKE_SOURCE_DIR}/lib/mp3/frame.cpp
  SECONDS 20)
