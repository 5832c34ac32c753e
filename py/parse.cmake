# Lexer, parser and number literals.  The file-backed lexer is its own object, so that code lexing
# only strings does not pull in the filesystem's reader.
ov_firmware_library(ov_parse
  ${CMAKE_CURRENT_LIST_DIR}/reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lexer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lexerfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parse.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parsenum.cpp)
