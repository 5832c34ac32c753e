# Compiled module files: the loader (used by imports) and the writer (used by ovb-cross).
ov_firmware_library(ov_persistentcode
  ${CMAKE_CURRENT_LIST_DIR}/persistentcode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bcverify.cpp
  ${CMAKE_CURRENT_LIST_DIR}/persistentcode_save.cpp)
