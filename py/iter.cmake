# Generators, coroutines and the built-in iterator types.
ov_firmware_library(ov_iter objgenerator.cpp objiter.cpp objenumerate.cpp objfilter.cpp objmap.cpp objzip.cpp objreversed.cpp)
