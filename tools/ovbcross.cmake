# ovb-cross: compiles .py sources into compiled module files for the board.
add_executable(ovb-cross ${CMAKE_CURRENT_LIST_DIR}/ovb_cross.cpp)
# The tool sits beside the board binary, where people look for it.
set_target_properties(ovb-cross PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
ov_link_firmware(ovb-cross)
