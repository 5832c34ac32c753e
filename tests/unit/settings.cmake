# The settings-file reader over host files (with the TOML agreement of its cases), safe mode and status indication.
ov_unit_test(settings_test SOURCES settings/settings_test.cpp LIBS ov_port ov_supervisor ov_vm_hooks_none ov_platform_host ov_tlsf)
target_compile_definitions(settings_test PRIVATE OV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME settings_toml_agreement COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/settings/check_toml.py)
endif()
ov_unit_test(safe_mode_status_test SOURCES settings/safe_mode_status_test.cpp LIBS ov_port ov_supervisor ov_vm_hooks_none ov_platform_host ov_tlsf)
