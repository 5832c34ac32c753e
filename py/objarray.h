// array, bytearray and memoryview: one record for all three typed-array types.
#ifndef OV_PY_OBJARRAY_H
#define OV_PY_OBJARRAY_H

#include "py/obj.h"

// Bit 7 of a memoryview's typecode: the view may be written through.
#define OV_OBJ_ARRAY_TYPECODE_FLAG_RW (0x80)

typedef struct _ov_obj_array_t {
    ov_obj_base_t base;
    size_t typecode : 8;
    // array, bytearray: spare element slots after len; memoryview: element offset into items.
    size_t free : (8 * sizeof(size_t) - 8);
    size_t len;  // in elements
    void *items;
} ov_obj_array_t;

// The largest memoryview offset the record can hold.
#define OV_OBJ_ARRAY_FREE_MAX ((size_t)0xffffff)

#endif
