# The compiler under libFuzzer, through the lexer and the parser, built like the parser's
# target from every core source (parts of the core not built yet stay unresolved: compiling
# never calls them).
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/parse.cmake)
  file(GLOB _ov_compile_fuzz_core CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/py/*.cpp)
  list(REMOVE_ITEM _ov_compile_fuzz_core ${CMAKE_SOURCE_DIR}/py/lexerfile.cpp)
  ov_fuzz_target(compile_fuzz
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/compile_fuzz.cpp ${_ov_compile_fuzz_core}
    DEPENDS ov_genhdr
    FLAGS -no-pie -Wl,--unresolved-symbols=ignore-all)
endif()
