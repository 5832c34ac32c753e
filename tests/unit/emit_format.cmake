# Code-block encodings: variable-length integers, prelude, line tables, jump operands.
ov_unit_test(emit_format_test SOURCES emit_format_test.cpp LIBS ov_bc)
