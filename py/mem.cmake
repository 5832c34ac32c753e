# The object model and memory: heap, interned strings, maps, exceptions, printing and the
# core types (None, bool, object, singletons, tuple).
option(OV_GC_STRESS "Collect before every heap allocation" OFF)
option(OV_GC_FAIL_INJECT "Build the counted failing allocator into the heap" OFF)

ov_firmware_library(ov_mem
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

# The test switches are seen by every file of the core, so they are global definitions.
if(OV_GC_STRESS)
  add_compile_definitions(OV_GC_STRESS=1)
endif()
if(OV_GC_FAIL_INJECT)
  add_compile_definitions(OV_GC_FAIL_INJECT=1)
endif()
