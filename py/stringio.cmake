# In-memory streams.
ov_firmware_library(ov_stringio objstringio.cpp)
