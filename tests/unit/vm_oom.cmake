# A program run with each of its heap allocations failing in turn (the failing allocator's
# build of the heap in place of the firmware's).
get_property(_ov_core_libs GLOBAL PROPERTY OV_FIRMWARE_LIBS)
if(TARGET ov_mem_test)
  list(TRANSFORM _ov_core_libs REPLACE "^ov_mem$" "ov_mem_test")
  ov_unit_test(vm_oom_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/vm_oom_test.cpp
    LIBS ${_ov_core_libs})
  target_compile_definitions(vm_oom_test PRIVATE OV_GC_FAIL_INJECT=1)
endif()
