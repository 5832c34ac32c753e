# ovdump: tokens and parse trees of a source, for developers (a host tool, not in the firmware).
# The dump library is also what the lexer, parser and compiler tests print with.
add_library(ov_dump STATIC ${CMAKE_CURRENT_LIST_DIR}/dump.cpp)
if(TARGET ov_genhdr)
  add_dependencies(ov_dump ov_genhdr)
endif()

add_executable(ovdump ${CMAKE_CURRENT_LIST_DIR}/ovdump.cpp)
target_link_libraries(ovdump PRIVATE ov_dump)
ov_link_firmware(ovdump)
