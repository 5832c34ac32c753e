# ovdis: compiles a source on the host and prints its raw-code tree (a developer tool).
add_executable(ovdis ${CMAKE_CURRENT_LIST_DIR}/ovdis.cpp)
ov_link_firmware(ovdis)
