# The compiled-module loader under libFuzzer, built from every core source like the parser's
# target (what loading never calls, such as the filesystem reader, stays unresolved). The
# corpus holds small files written by ovb-cross.
file(GLOB _ov_ovb_fuzz_core CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/py/*.cpp)
list(REMOVE_ITEM _ov_ovb_fuzz_core ${CMAKE_SOURCE_DIR}/py/lexerfile.cpp)
ov_fuzz_target(ovb_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ovb_fuzz.cpp ${_ov_ovb_fuzz_core}
  SECONDS 30
  DEPENDS ov_genhdr
  FLAGS -no-pie -Wl,--unresolved-symbols=ignore-all)
