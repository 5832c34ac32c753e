# The execution core: the interpreter, function objects and argument binding, the runtime
# operations, the Python stack, module objects, and the `int` type record.
ov_firmware_library(ov_vm
  ${CMAKE_CURRENT_LIST_DIR}/vm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objfun.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objclosure.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objboundmeth.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objmodule.cpp
  ${CMAKE_CURRENT_LIST_DIR}/objint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/argcheck.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pystack.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runtime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runtime_ops.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runtime_call.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runtime_iter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modbuiltins.cpp)
