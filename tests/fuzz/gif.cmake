# The GIF decoder under libFuzzer: header, info walk and frame decoding of any input; the corpus
# holds small files written by ImageMagick (compressed, interlaced, animated, transparent).
ov_fuzz_target(gif_fuzz
  SOURCES gif_fuzz.cpp ${CMAKE_SOURCE_DIR}/lib/gif/gif.cpp
  SECONDS 30)
