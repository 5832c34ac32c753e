// Machine representation of single values: the element-size table shared by arrays, struct and
// typed-buffer modules, and reading/writing one value in a chosen byte order.
#ifndef OV_PY_BINARY_H
#define OV_PY_BINARY_H

#include <stddef.h>
#include <stdint.h>

#include "py/obj.h"

// The bytearray's own element code (unsigned byte), valid only in native mode.
#define OV_BYTEARRAY_TYPECODE (1)

// Size of one value; *palign (when not null) receives its alignment. Raises ValueError
// "bad typecode" for an unknown mode or type character.
size_t ov_binary_get_size(char struct_type, char val_type, size_t *palign);

// Read/write one value at *ptr and advance *ptr; native mode ('@') aligns relative to p_base.
ov_obj_t ov_binary_get_val(char struct_type, char val_type, uint8_t *p_base, uint8_t **ptr);
void ov_binary_set_val(char struct_type, char val_type, ov_obj_t val_in, uint8_t *p_base, uint8_t **ptr);

// 1 to 8 bytes to a 64-bit integer (sign-extended from the top byte when is_signed).
long long ov_binary_get_int(size_t size, bool is_signed, bool big_endian, const uint8_t *src);
// The low val_sz (at most 4) bytes of val in the chosen order.
void ov_binary_set_int(size_t val_sz, bool big_endian, uint8_t *dest, uint32_t val);

// Element accessors for arrays in native layout (index counted in elements).
ov_obj_t ov_binary_get_val_array(char typecode, void *p, size_t index);
void ov_binary_set_val_array(char typecode, void *p, size_t index, ov_obj_t val_in);
void ov_binary_set_val_array_from_int(char typecode, void *p, size_t index, ov_int_t val);

// IEEE 754 binary16 conversions (round half up on the dropped bits).
uint16_t ov_binary_float_to_half(float f);
float ov_binary_half_to_float(uint16_t h);

#endif
