# Interned strings and the growable byte buffer.
ov_unit_test(qstr_test SOURCES objmodel/qstr_test.cpp objmodel/support.cpp LIBS ov_mem_test)
ov_unit_test(qstr_test_stress SOURCES objmodel/qstr_test.cpp objmodel/support.cpp LIBS ov_mem_test_stress)
