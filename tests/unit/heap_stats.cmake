# The heap's running figures and its growth limit, as built and under the stress switch.
ov_unit_test(heap_stats_test SOURCES objmodel/heap_stats_test.cpp objmodel/support.cpp LIBS ov_mem_test)
ov_unit_test(heap_stats_test_stress SOURCES objmodel/heap_stats_test.cpp objmodel/support.cpp LIBS ov_mem_test_stress)
