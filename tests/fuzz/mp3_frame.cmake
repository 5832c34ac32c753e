# The Layer III frame layer under libFuzzer: sync search, headers, side information, the bit
# reservoir and scale factors over any bytes; the corpus holds a few hand-made frames of each
# MPEG version.
ov_fuzz_target(mp3_frame_fuzz
  SOURCES mp3_frame_fuzz.cpp ${CMAKE_SOURCE_DIR}/lib/mp3/frame.cpp ${CMAKE_SOURCE_DIR}/lib/mp3/reservoir.cpp
    ${CMAKE_SOURCE_DIR}/lib/mp3/scalefactors.cpp
  SECONDS 20)
