# User classes and instances, super, property, staticmethod and classmethod.
ov_firmware_library(ov_class objtype.cpp)
