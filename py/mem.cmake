# The object model and memory: heap, interned strings, maps, exceptions, printing and the
# core types (None, bool, object, singletons, tuple).
option(OV_GC_STRESS "Collect before every heap allocation" OFF)
option(OV_GC_FAIL_INJECT "Build the counted failing allocator into the heap" OFF)

set(OV_MEM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/gc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qstr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vstr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/map.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nlr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stackctrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ovstate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ovprint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objexcept.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objnone.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objbool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objobject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objsingleton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objtuple.cpp)

ov_firmware_library(ov_mem ${OV_MEM_SOURCES})
# The switches only change the heap's behaviour (the state layout is the same either way).
if(OV_GC_STRESS)
  target_compile_definitions(ov_mem PRIVATE OV_GC_STRESS=1)
endif()
if(OV_GC_FAIL_INJECT)
  target_compile_definitions(ov_mem PRIVATE OV_GC_FAIL_INJECT=1)
endif()

# The same code for the unit tests of the object model: always with the failing allocator,
# once as it is and once collecting before every allocation.
foreach(variant ov_mem_test ov_mem_test_stress)
  add_library(${variant} STATIC EXCLUDE_FROM_ALL ${OV_MEM_SOURCES})
  target_link_libraries(${variant} PRIVATE ov_firmware_flags)
  target_compile_definitions(${variant} PRIVATE OV_GC_FAIL_INJECT=1)
  if(TARGET ov_genhdr)
    add_dependencies(${variant} ov_genhdr)
  endif()
endforeach()
target_compile_definitions(ov_mem_test_stress PRIVATE OV_GC_STRESS=1)
