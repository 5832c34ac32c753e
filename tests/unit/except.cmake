# Exceptions, tracebacks, non-local exits and the message store.
ov_unit_test(except_test SOURCES objmodel/except_test.cpp objmodel/support.cpp LIBS ov_mem_test)
ov_unit_test(except_test_stress SOURCES objmodel/except_test.cpp objmodel/support.cpp LIBS ov_mem_test_stress)
