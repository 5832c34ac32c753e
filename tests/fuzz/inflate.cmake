# The DEFLATE decoder under libFuzzer: any input in any container, decoded into a buffer grown
# a little at a time and, a second time, through the history ring; the corpus holds small
# streams of each block type and container.
ov_fuzz_target(inflate_fuzz
  SOURCES inflate_fuzz.cpp ${CMAKE_SOURCE_DIR}/lib/inflate/inflate.cpp
          ${CMAKE_SOURCE_DIR}/lib/inflate/header.cpp ${CMAKE_SOURCE_DIR}/lib/inflate/checksum.cpp
  SECONDS 30)
