# The filesystem layer, the FAT filesystem type and its disk callbacks.
ov_firmware_library(ov_extmod_vfs
  ${CMAKE_CURRENT_LIST_DIR}/vfs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vfs_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vfs_blockdev.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vfs_fat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vfs_fat_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vfs_fat_diskio.cpp)

# The host-folder filesystem behind `kelvantir run` (host only: POSIX files).
ov_host_library(ov_vfs_hostdir ${CMAKE_SOURCE_DIR}/platform/host/vfs_hostdir.cpp)
target_link_libraries(ov_vfs_hostdir PRIVATE ov_firmware_flags)
