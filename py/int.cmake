# Big integers: the mpz arithmetic and the big-integer side of the int type.
# A plain library for now: the int type itself (objint.cpp) is connected to it later.
add_library(ov_int_big STATIC mpz.cpp)
target_link_libraries(ov_int_big PRIVATE ov_firmware_flags)
if(TARGET ov_genhdr)
  add_dependencies(ov_int_big ov_genhdr)
endif()
