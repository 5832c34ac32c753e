# Built-in value types: str and bytes with their formatting, float, the containers, binary
# values and the sequence helpers.
ov_firmware_library(ov_types
  binary.cpp
  objarray.cpp
  objattrtuple.cpp
  formatfloat.cpp
  modcollections.cpp
  objdeque.cpp
  objdict.cpp
  objfloat.cpp
  objlist.cpp
  objnamedtuple.cpp
  objrange.cpp
  objset.cpp
  objslice.cpp
  objstr.cpp
  objstrformat.cpp
  objstrunicode.cpp
  sequence.cpp
  unicode.cpp)
