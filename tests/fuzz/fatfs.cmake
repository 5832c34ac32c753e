# FAT library: mount, walk and change fuzzed disk images.
file(GLOB _ov_fatfs_srcs ${CMAKE_SOURCE_DIR}/lib/fatfs/*.cpp)
ov_fuzz_target(fatfs_image SOURCES fatfs_image_fuzz.cpp ${_ov_fatfs_srcs} SECONDS 60)
