# Big integers: the mpz arithmetic and the big-integer side of the int type.
ov_firmware_library(ov_int_big mpz.cpp objint_mpz.cpp)
