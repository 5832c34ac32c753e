# Lexer: token and error tables.  Links the whole core, as the lexer raises through it.
#
# The core reaches Parts that are not built yet (classes, complex numbers, generators).  Until they
# are, the lexer and parser tests link with those symbols left unresolved: these tests do not run
# code that reaches them, and a call into one would crash the test, not pass it.
function(ov_parse_test_link_options target)
  target_link_options(${target} PRIVATE -no-pie -Wl,--unresolved-symbols=ignore-all)
endfunction()

get_property(_ov_core_libs GLOBAL PROPERTY OV_FIRMWARE_LIBS)
ov_unit_test(lexer_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/lexer_test.cpp LIBS ov_dump ${_ov_core_libs})
ov_parse_test_link_options(lexer_test)
