# The import system and the built-in module tables.
ov_firmware_library(ov_import builtinimport.cpp builtinmodules.cpp)
