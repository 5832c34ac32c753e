# Port services and the stand-in kernel: outer heap, ticks and deadlines, idle sleep, interrupt
# masking, flash model and kernel objects.
set(OV_FOUNDATION_LIBS ov_port ov_supervisor ov_vm_hooks_none ov_platform_host ov_tlsf)
ov_unit_test(port_test SOURCES foundation/port_test.cpp LIBS ${OV_FOUNDATION_LIBS})
ov_unit_test(platform_test SOURCES foundation/platform_test.cpp LIBS ${OV_FOUNDATION_LIBS})
