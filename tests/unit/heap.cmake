# The collector, as built and under the stress switch (collect before every allocation).
ov_unit_test(heap_test SOURCES objmodel/heap_test.cpp objmodel/support.cpp LIBS ov_mem_test)
ov_unit_test(heap_test_stress SOURCES objmodel/heap_test.cpp objmodel/support.cpp LIBS ov_mem_test_stress)
