# The JPEG decoder under libFuzzer: headers and image data of any input, fed in pieces, at every
# scale; the corpus holds small files written by ImageMagick (gray, 4:4:4, 4:2:2, 4:2:0, restart
# intervals, a progressive one).
ov_fuzz_target(jpeg_fuzz
  SOURCES jpeg_fuzz.cpp ${CMAKE_SOURCE_DIR}/lib/jpeg/jpeg.cpp
  SECONDS 30)
