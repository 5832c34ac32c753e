# The collector's block placement, tables and reachability against a plain model of them.
ov_unit_test(heap_placement_test SOURCES objmodel/heap_placement_test.cpp objmodel/support.cpp LIBS ov_mem_test)
