# The Layer III decoder kit's frame layer: frame headers, sync search and frame information.
ov_unit_test(mp3_frame_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/mp3/frame_test.cpp ${CMAKE_SOURCE_DIR}/lib/mp3/frame.cpp)
