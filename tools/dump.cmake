# ovdump: tokens and parse trees of a source, for developers (a host tool, not in the firmware).
# The dump library is also what the lexer, parser and compiler tests print with.
add_library(ov_dump STATIC ${CMAKE_CURRENT_LIST_DIR}/dump.cpp)
if(TARGET ov_genhdr)
  add_dependencies(ov_dump ov_genhdr)
endif()

# The core still reaches Parts that are not built (classes, complex numbers, generators): the tool
# links with those left unresolved, and never runs code that calls them.
add_executable(ovdump ${CMAKE_CURRENT_LIST_DIR}/ovdump.cpp)
target_link_libraries(ovdump PRIVATE ov_dump)
target_link_options(ovdump PRIVATE -no-pie -Wl,--unresolved-symbols=ignore-all)
ov_link_firmware(ovdump)
