# `kelvantir run`'s heap options, run against the board binary.
if(TARGET kelvantir)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME run_options_test
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/run/run_options_test.py $<TARGET_FILE:kelvantir>)
endif()
