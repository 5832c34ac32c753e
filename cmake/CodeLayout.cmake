# The Release board binary's code layout, ordered by what training runs touch.
#
# Linux maps a binary's pages 64 KiB at a time around each page a process touches (fault-
# around), so a run's resident size is set by how many 64 KiB windows its code is spread
# over. Linked in library order, the code an ordinary program runs (start-up, compiler, VM,
# the C library parts in use) lies scattered among module code and unused C library
# objects, and a run makes most of the binary resident. ov_code_layout() links a probe of
# the binary with a map, runs the Python suite's scripts on it under valgrind, and links the
# binary with a generated script (cmake/code_layout.py) that puts the sections those runs
# entered first, most often entered first; the rest keeps the default order behind them.
# The training set is the whole suite, so the layout follows the code, not any one program.

find_program(OV_VALGRIND valgrind)

# The generator's reading of linker maps and the order it writes (plain Python, every build).
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME code_layout COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/code_layout_test.py)
endif()

function(ov_code_layout target)
  get_property(main_src GLOBAL PROPERTY OV_BOARD_MAIN)
  if(NOT OV_VALGRIND OR NOT Python3_Interpreter_FOUND OR NOT main_src OR NOT TARGET ${target})
    message(STATUS "Code layout: not ordered (needs valgrind and Python 3)")
    return()
  endif()
  set(probe ${target}_layout_probe)
  set(dir ${CMAKE_BINARY_DIR}/layout)
  set(map ${dir}/${probe}.map)
  set(script ${dir}/${target}.ld)
  file(MAKE_DIRECTORY ${dir})

  # The probe: the same objects as the binary, linked the same way, with a map of where each
  # input section went.
  add_executable(${probe} ${main_src})
  target_link_libraries(${probe} PRIVATE ov_firmware_flags ov_module_registry)
  ov_link_firmware(${probe})
  get_target_property(opts ${target} LINK_OPTIONS)
  if(opts)
    target_link_options(${probe} PRIVATE ${opts})
  endif()
  target_link_options(${probe} PRIVATE "LINKER:-Map=${map}" "LINKER:--cref")
  set_target_properties(${probe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${dir})

  file(GLOB training CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/py/*.py)
  add_custom_command(OUTPUT ${script}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/code_layout.py
            --binary $<TARGET_FILE:${probe}> --map ${map} --out ${script}
            ${CMAKE_SOURCE_DIR}/tests/py
    DEPENDS ${probe} ${CMAKE_SOURCE_DIR}/cmake/code_layout.py ${training}
    COMMENT "Ordering ${target}'s code by training runs"
    VERBATIM)
  add_custom_target(${target}_layout DEPENDS ${script})
  add_dependencies(${target} ${target}_layout)
  # An INSERT script augments the default linker script rather than replacing it.
  target_link_options(${target} PRIVATE "LINKER:-T,${script}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
endfunction()
