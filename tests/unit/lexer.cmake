# Lexer: token and error tables.  Links the whole core, as the lexer raises through it.
get_property(_ov_core_libs GLOBAL PROPERTY OV_FIRMWARE_LIBS)
ov_unit_test(lexer_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/lexer_test.cpp LIBS ov_dump ${_ov_core_libs})
