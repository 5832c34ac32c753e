# The object word and the generic object helpers.
ov_unit_test(obj_test SOURCES objmodel/obj_test.cpp objmodel/support.cpp LIBS ov_mem_test)
ov_unit_test(obj_test_stress SOURCES objmodel/obj_test.cpp objmodel/support.cpp LIBS ov_mem_test_stress)
