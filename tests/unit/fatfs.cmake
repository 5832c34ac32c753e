# FAT library: unit tests against mkfs.fat, fsck.fat and mtools, a model comparison, damaged volumes,
# and (as its own binary, the longest) power cuts.
ov_unit_test(fatfs_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/fatfs/image_disk.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fatfs/fatfs_peer_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fatfs/fatfs_model_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fatfs/fatfs_corrupt_test.cpp
  LIBS ov_fatfs)
ov_unit_test(fatfs_powercut_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/fatfs/image_disk.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fatfs/fatfs_powercut_test.cpp
  LIBS ov_fatfs)
