# Generated headers: interned-name ids and pools, compressed messages. The generators scan
# every firmware source on each build (new names and messages just work) and rewrite a
# header only when its content changes, so an unchanged tree recompiles nothing.
# tools/CMakeLists.txt includes every fragment here again: only the first inclusion counts.
if(TARGET ov_genhdr)
  return()
endif()

find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(OV_GENHDR_OUTPUTS
  ${OV_GENHDR_DIR}/qstrdefs.generated.h
  ${OV_GENHDR_DIR}/qstrpools.generated.h
  ${OV_GENHDR_DIR}/qstrnames.generated.json
  ${OV_GENHDR_DIR}/msgindex.generated.h
  ${OV_GENHDR_DIR}/msgdata.generated.h
  ${OV_GENHDR_DIR}/msgcatalogue.generated.h)

add_custom_target(ov_genhdr
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/makemsgs.py ${CMAKE_SOURCE_DIR} ${OV_GENHDR_DIR}
  BYPRODUCTS ${OV_GENHDR_OUTPUTS}
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  COMMENT "Scanning sources for interned names and messages"
  VERBATIM)
