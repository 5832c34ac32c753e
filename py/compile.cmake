# Bytecode format, emitter, scope analysis and compiler. The format helpers are a library of
# their own: tools and the interpreter use them without the compiler.
ov_firmware_library(ov_bc ${CMAKE_CURRENT_LIST_DIR}/bc.cpp)
ov_firmware_library(ov_compile
  ${CMAKE_CURRENT_LIST_DIR}/emitglue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/emitbc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scope.cpp
  ${CMAKE_CURRENT_LIST_DIR}/compile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/showbc.cpp)
