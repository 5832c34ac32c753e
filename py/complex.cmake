# The complex number type.
ov_firmware_library(ov_complex objcomplex.cpp)
