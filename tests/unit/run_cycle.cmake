# The run cycle driven through a scripted stand-in for the interpreter, on a pipe console.
ov_unit_test(run_cycle_test SOURCES foundation/run_cycle_test.cpp ${CMAKE_SOURCE_DIR}/main.cpp
  LIBS ov_port ov_supervisor ov_platform_host ov_tlsf)
