# Hash maps, ordered and fixed maps, sets.
ov_unit_test(map_test SOURCES objmodel/map_test.cpp objmodel/support.cpp LIBS ov_mem_test)
ov_unit_test(map_test_stress SOURCES objmodel/map_test.cpp objmodel/support.cpp LIBS ov_mem_test_stress)
