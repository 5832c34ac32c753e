# The TLSF allocator behind the outer heap.
ov_unit_test(tlsf_test SOURCES foundation/tlsf_test.cpp LIBS ov_tlsf)
