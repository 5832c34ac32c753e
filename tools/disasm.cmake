# ovdis: compiles a source on the host and prints its raw-code tree (a developer tool).
get_property(_ov_compiler_links GLOBAL PROPERTY OV_COMPILER_LINKS)
if(_ov_compiler_links)
  add_executable(ovdis ${CMAKE_CURRENT_LIST_DIR}/ovdis.cpp)
  ov_link_firmware(ovdis)
endif()
