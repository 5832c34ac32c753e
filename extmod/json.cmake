# The json module.
ov_firmware_library(ov_extmod_json ${CMAKE_CURRENT_LIST_DIR}/modjson.cpp)
ov_register_module(ov_module_json)
