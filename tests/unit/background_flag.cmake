# The interpreter's inline test for queued background work, kept by the background queue.
ov_unit_test(background_flag_test SOURCES foundation/background_flag_test.cpp LIBS ov_port ov_supervisor ov_vm_hooks_none ov_platform_host ov_tlsf)
