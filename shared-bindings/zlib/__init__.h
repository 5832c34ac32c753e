// The zlib module: decompression of whole DEFLATE streams held in memory.
#pragma once

#include "py/obj.h"

extern const ov_obj_module_t ov_module_zlib;

// A new bytearray with the bytes that data inflates to. wbits below 0: raw DEFLATE; 0 to 15:
// the zlib container; 16 and above: gzip. Raises ValueError(status) for a damaged stream.
ov_obj_t common_hal_zlib_decompress(ov_obj_t data, ov_int_t wbits);
