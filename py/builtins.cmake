# The builtins module, help, compile/eval/exec.
ov_firmware_library(ov_builtins builtinevex.cpp builtinhelp.cpp modsys.cpp moderrno.cpp modgc.cpp)
