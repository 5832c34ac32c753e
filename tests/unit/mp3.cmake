# The Layer III decoder kit: frame headers, sync search, side information, bit reservoir and
# scale factors.
ov_unit_test(mp3_frame_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/mp3/frame_test.cpp ${CMAKE_SOURCE_DIR}/lib/mp3/frame.cpp)
ov_unit_test(mp3_reservoir_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/mp3/reservoir_test.cpp
  ${CMAKE_SOURCE_DIR}/lib/mp3/reservoir.cpp ${CMAKE_SOURCE_DIR}/lib/mp3/scalefactors.cpp)
