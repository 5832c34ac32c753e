# Bytecode format, emitter, scope analysis and compiler.
ov_firmware_library(ov_bc bc.cpp)
