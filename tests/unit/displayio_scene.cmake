# The scene graph below the Python layer: rendering of groups, tile grids and vector shapes
# into panel buffers, and the changed rectangles a refresh collects.
get_property(_ov_scene_libs GLOBAL PROPERTY OV_FIRMWARE_LIBS)
ov_unit_test(displayio_scene_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/displayio/scene_render_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/displayio/scene_refresh_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/displayio/scene_file_test.cpp
  LIBS ${_ov_scene_libs})
