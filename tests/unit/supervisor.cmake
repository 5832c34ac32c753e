# Supervisor support: background callbacks, the counted tick, delays and automatic reload.
ov_unit_test(supervisor_test SOURCES foundation/supervisor_test.cpp LIBS ov_port ov_supervisor ov_vm_hooks_none ov_platform_host ov_tlsf)
