# The lexer and the parser under libFuzzer, built from every core source they can reach (folding
# runs the operators, dumping a tree prints its constants).  What the core calls outside itself
# (the port's interrupt masking and console, the filesystem's imports) is left unresolved:
# parsing never calls it.
file(GLOB _ov_parse_fuzz_core CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/py/*.cpp)
list(REMOVE_ITEM _ov_parse_fuzz_core ${CMAKE_SOURCE_DIR}/py/lexerfile.cpp)
ov_fuzz_target(parse_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/parse_fuzz.cpp ${CMAKE_SOURCE_DIR}/tools/dump.cpp ${_ov_parse_fuzz_core}
  DEPENDS ov_genhdr
  FLAGS -no-pie -Wl,--unresolved-symbols=ignore-all)
