// Element sizes and single-value conversions between Python objects and machine bytes.
#include "py/binary.h"

#include <string.h>

#include "py/objexcept.h"
#include "py/objint.h"

// Converts between Python objects and raw machine values by two routes: one value at a moving
// pointer in a chosen byte order, or one element of a native-layout array by index. The pointer
// route first places the value, then carries its bits through a 64-bit integer, so integers,
// halves, floats and doubles share the same byte-order code. The array route mostly indexes typed
// memory directly. Stores on both routes share the integer range checks, and big integers share
// one byte writer. No state is kept between calls; only the caller's pointer advances.
static_assert(sizeof(void *) == 4, "element layout assumes a 32-bit target");

[[noreturn]] static void bad_typecode(void) {
    ov_raise_ValueError(OV_ERROR_TEXT("bad typecode"));
}

// Sizes of the type characters; alignment equals size in native mode, 1 otherwise.
static size_t type_size(char struct_type, char val_type) {
    // Zero doubles as "no such type": ov_binary_get_size turns it into the ValueError, which is
    // also how the bytearray code is refused in the '<' and '>' modes.
    switch (val_type) {
        case OV_BYTEARRAY_TYPECODE:
            return struct_type == '@' ? 1 : 0;
        case 'b':
        case 'B':
        case 'x':
            return 1;
        case 'h':
        case 'H':
        case 'e':
            return 2;
        case 'i':
        case 'I':
        case 'l':
        case 'L':
        case 'f':
            return 4;
        case 'q':
        case 'Q':
        case 'd':
            return 8;
        default:
            return 0;
    }
}

size_t ov_binary_get_size(char struct_type, char val_type, size_t *palign) {
    if (struct_type != '@' && struct_type != '<' && struct_type != '>') {
        bad_typecode();
    }
    size_t size = type_size(struct_type, val_type);
    if (size == 0) {
        bad_typecode();
    }
    if (palign != nullptr) {
        *palign = struct_type == '@' ? size : 1;
    }
    return size;
}

static bool is_signed_type(char val_type) {
    // Relies on ASCII order: 'b' (98) lies above 'Z' (90) and is signed, 'B' (66) is not, and the
    // bytearray code 1 counts as unsigned. The float codes test as signed too, but their readers
    // cast back to the field width, which drops the extension.
    return val_type > 'Z';
}

uint16_t ov_binary_float_to_half(float f) {
    uint32_t x;
    memcpy(&x, &f, sizeof(x));
    uint32_t sign = (x >> 16) & 0x8000;
    uint32_t m = (x >> 13) & 0x3ff;
    if (x & 0x1000) {
        m++;  // round half up on the first dropped bit; may reach 0x400
    }
    int E = (int)((x >> 23) & 0xff);
    // Works from the unrounded mantissa. Rounding a NaN whose ten kept bits are all set would make
    // m 0x400, a bit already present in 0x7c00, and the NaN would turn into infinity.
    if (E == 255) {
        // Infinity keeps mantissa 0; a NaN keeps a non-zero mantissa (quiet bit stays set).
        uint32_t nm = (x >> 13) & 0x3ff;
        if ((x & 0x7fffff) != 0 && nm == 0) {
            nm = 0x200;
        }
        return (uint16_t)(sign | 0x7c00 | nm);
    }
    // Zeros and single-precision subnormals lie far below the smallest half, 2^-24, so only the
    // sign survives.
    if (E == 0) {
        return (uint16_t)sign;
    }
    // Changes the exponent bias from 127 to 15. For 1.0f, E is 127, e becomes 15 and the result is
    // 0x3c00.
    int e = E - 112;
    if (e >= 1) {
        // The rounding carry must reach the exponent before the overflow test. 65520.0f has e = 30
        // and m rounds from 0x3ff to 0x400, so e becomes 31 and the result is infinity.
        if (m == 0x400) {
            m = 0;
            e++;
        }
        if (e >= 31) {
            return (uint16_t)(sign | 0x7c00);
        }
        return (uint16_t)(sign | ((uint32_t)e << 10) | m);
    }
    // Subnormal result: the implicit leading one is made explicit and shifted down, keeping one
    // extra bit in t for rounding. For 2^-24, e is -9, t is 0x400 >> 9 = 2 and the mantissa is 1.
    // At e = -11 only an m of 0x400 still yields 1; below that everything rounds to zero.
    if (e >= -11) {
        uint32_t t = (0x400 + m) >> (-e);
        uint32_t mant = (t >> 1) + (t & 1);
        // A mantissa of 0x400 is exactly the smallest normal value.
        return (uint16_t)(sign | mant);
    }
    return (uint16_t)sign;
}

float ov_binary_half_to_float(uint16_t h) {
    uint32_t sign = (uint32_t)(h & 0x8000) << 16;
    uint32_t ef = (h >> 10) & 0x1f;
    uint32_t m = h & 0x3ff;
    uint32_t e;
    if (ef == 31) {
        e = 255;
    } else if (ef != 0) {
        e = ef + 112;
    } else if (m == 0) {
        e = 0;
    } else {
        // Normalises a subnormal: each shift that moves the top set bit towards 0x400 costs one
        // exponent step. For h = 1, ten shifts take e from 113 to 103, which is 2^-24. The loop
        // ends because m is non-zero here.
        e = 113;
        while (!(m & 0x400)) {
            m <<= 1;
            e--;
        }
        m &= 0x3ff;
    }
    uint32_t bits = sign | (e << 23) | (m << 13);
    float f;
    memcpy(&f, &bits, sizeof(f));
    return f;
}

long long ov_binary_get_int(size_t size, bool is_signed, bool big_endian, const uint8_t *src) {
    // Bytes are taken from the most significant down, so little-endian input starts at its last
    // byte and src first points at the sign byte. This needs size to be at least 1.
    int delta = 1;
    if (!big_endian) {
        delta = -1;
        src += size - 1;
    }
    unsigned long long val = 0;
    // Starting from all ones leaves the bits above the field set after the shifts: the single byte
    // 0xfe gives -2. With eight bytes the fill is shifted out completely.
    if (is_signed && *src >= 0x80) {
        val = ~0ull;
    }
    for (size_t i = 0; i < size; i++) {
        val = (val << 8) | *src;
        src += delta;
    }
    return (long long)val;
}

void ov_binary_set_int(size_t val_sz, bool big_endian, uint8_t *dest, uint32_t val) {
    // Keeps the shift below within the 32 bits of val. The big-endian positions follow the reduced
    // size, so only dest[0] to dest[3] are written.
    if (val_sz > 4) {
        val_sz = 4;
    }
    for (size_t i = 0; i < val_sz; i++) {
        size_t pos = big_endian ? val_sz - 1 - i : i;
        dest[pos] = (uint8_t)(val >> (8 * i));
    }
}

// An integer read from memory as a small int when it fits, else a big int.
static ov_obj_t int_from_ll(long long v, bool is_signed) {
    if (is_signed) {
        // Small ints span -2^30 to 2^30 - 1, so 1073741823 stays small and 1073741824 becomes a
        // big int.
        if (v >= -(1ll << 30) && v < (1ll << 30)) {
            return OV_OBJ_NEW_SMALL_INT((ov_int_t)v);
        }
        return ov_obj_new_int_from_ll(v);
    }
    // Viewing the bits as unsigned again keeps 'Q' values of 2^63 and above positive.
    unsigned long long u = (unsigned long long)v;
    if (u < (1ull << 30)) {
        return OV_OBJ_NEW_SMALL_INT((ov_int_t)u);
    }
    return ov_obj_new_int_from_ull(u);
}

static float float_from_bits(uint32_t u) {
    float f;
    memcpy(&f, &u, sizeof(f));
    return f;
}

static double double_from_bits(unsigned long long u) {
    double d;
    memcpy(&d, &u, sizeof(d));
    return d;
}

// Where the next value goes: native mode aligns it relative to the start of the record.
static uint8_t *place_value(char struct_type, char val_type, uint8_t *p_base, uint8_t *p, size_t *size) {
    size_t align;
    *size = ov_binary_get_size(struct_type, val_type, &align);
    // Offsets are rounded up, not addresses: offset 5 with alignment 4 gives (5 + 3) / 4 * 4 = 8.
    // The address itself may stay unaligned, so callers access the value byte by byte.
    if (struct_type == '@') {
        p = p_base + ((size_t)(p - p_base) + align - 1) / align * align;
    }
    return p;
}

ov_obj_t ov_binary_get_val(char struct_type, char val_type, uint8_t *p_base, uint8_t **ptr) {
    size_t size;
    uint8_t *p = place_value(struct_type, val_type, p_base, *ptr, &size);
    *ptr = p + size;
    bool big_endian = struct_type == '>';
    // Float types are loaded as integers too, which settles their byte order before the bits are
    // reinterpreted.
    long long v = ov_binary_get_int(size, is_signed_type(val_type), big_endian, p);
    switch (val_type) {
        case 'e':
            return ov_obj_new_float(ov_binary_half_to_float((uint16_t)v));
        case 'f':
            return ov_obj_new_float(float_from_bits((uint32_t)v));
        case 'd':
            return ov_obj_new_float((float)double_from_bits((unsigned long long)v));
        default:
            return int_from_ll(v, is_signed_type(val_type));
    }
}

// Checks that an integer object fits the field and returns its low 64 bits.
static long long int_for_field(ov_obj_t val_in, size_t size, bool is_signed) {
    if (ov_obj_is_type(val_in, &ov_type_int)) {
        // A big integer: its two's-complement form in size bytes.
        ov_obj_int_buffer_overflow_check(val_in, size, is_signed);
        // All eight bytes are fetched whatever the field size. An unsigned 2^64 - 1 comes back as
        // -1, but the bit pattern is intact and write_bytes stores eight 0xff bytes.
        uint8_t buf[8] = {0};
        ov_obj_int_to_bytes_impl(val_in, false, 8, buf);
        return ov_binary_get_int(8, true, false, buf);
    }
    ov_int_t v = ov_obj_get_int(val_in);
    ov_small_int_buffer_overflow_check(v, size, is_signed);
    return v;
}

static void write_bytes(uint8_t *p, size_t size, bool big_endian, unsigned long long v) {
    for (size_t i = 0; i < size; i++) {
        size_t pos = big_endian ? size - 1 - i : i;
        p[pos] = (uint8_t)(v >> (8 * i));
    }
}

void ov_binary_set_val(char struct_type, char val_type, ov_obj_t val_in, uint8_t *p_base, uint8_t **ptr) {
    size_t size;
    uint8_t *p = place_value(struct_type, val_type, p_base, *ptr, &size);
    bool big_endian = struct_type == '>';
    unsigned long long bits;
    // Padding ignores val_in and stores zero. Each other case may raise while converting, and then
    // neither *ptr nor the buffer has changed.
    switch (val_type) {
        case 'x':
            bits = 0;
            break;
        case 'e':
            bits = ov_binary_float_to_half(ov_obj_get_float(val_in));
            break;
        case 'f': {
            float f = ov_obj_get_float(val_in);
            uint32_t u;
            memcpy(&u, &f, sizeof(u));
            bits = u;
            break;
        }
        case 'd': {
            double d = ov_obj_get_float(val_in);
            memcpy(&bits, &d, sizeof(bits));
            break;
        }
        default:
            bits = (unsigned long long)int_for_field(val_in, size, is_signed_type(val_type));
            break;
    }
    // The value is checked before anything is written.
    *ptr = p + size;
    write_bytes(p, size, big_endian, bits);
}

ov_obj_t ov_binary_get_val_array(char typecode, void *p, size_t index) {
    // The index is not checked here, so the caller must keep it inside the array. Elements of up
    // to 16 bits fit a small int directly; wider ones may need a big int. An unknown code reads as
    // 0 instead of raising.
    switch (typecode) {
        case OV_BYTEARRAY_TYPECODE:
        case 'B':
            return OV_OBJ_NEW_SMALL_INT(((uint8_t *)p)[index]);
        case 'b':
            return OV_OBJ_NEW_SMALL_INT(((int8_t *)p)[index]);
        case 'h':
            return OV_OBJ_NEW_SMALL_INT(((int16_t *)p)[index]);
        case 'H':
            return OV_OBJ_NEW_SMALL_INT(((uint16_t *)p)[index]);
        case 'e':
            return ov_obj_new_float(ov_binary_half_to_float(((uint16_t *)p)[index]));
        case 'i':
        case 'l':
            return int_from_ll(((int32_t *)p)[index], true);
        case 'I':
        case 'L':
            return int_from_ll(((uint32_t *)p)[index], false);
        case 'q':
            return int_from_ll(((int64_t *)p)[index], true);
        case 'Q':
            return int_from_ll((long long)((uint64_t *)p)[index], false);
        case 'f':
            return ov_obj_new_float(((float *)p)[index]);
        case 'd':
            return ov_obj_new_float((float)((double *)p)[index]);
        default:
            return OV_OBJ_NEW_SMALL_INT(0);
    }
}

void ov_binary_set_val_array_from_int(char typecode, void *p, size_t index, ov_int_t val) {
    // Nothing is range-checked: the casts keep the low bits, so 300 stored as 'B' becomes 44.
    // Signed and unsigned codes can share a case because the stored bits are the same.
    switch (typecode) {
        case OV_BYTEARRAY_TYPECODE:
        case 'B':
        case 'b':
            ((uint8_t *)p)[index] = (uint8_t)val;
            break;
        case 'h':
        case 'H':
            ((uint16_t *)p)[index] = (uint16_t)val;
            break;
        case 'e':
            ((uint16_t *)p)[index] = ov_binary_float_to_half((float)val);
            break;
        case 'i':
        case 'I':
        case 'l':
        case 'L':
            ((uint32_t *)p)[index] = (uint32_t)val;
            break;
        case 'q':
        case 'Q':
            ((int64_t *)p)[index] = val;
            break;
        case 'f':
            ((float *)p)[index] = (float)val;
            break;
        case 'd':
            ((double *)p)[index] = (double)val;
            break;
        default:
            break;
    }
}

void ov_binary_set_val_array(char typecode, void *p, size_t index, ov_obj_t val_in) {
    switch (typecode) {
        case 'f':
            ((float *)p)[index] = ov_obj_get_float(val_in);
            return;
        case 'd':
            ((double *)p)[index] = ov_obj_get_float(val_in);
            return;
        case 'e':
            // Half-precision elements hold floats; integers are converted like any number.
            ((uint16_t *)p)[index] = ov_binary_float_to_half(ov_obj_get_float(val_in));
            return;
        default:
            break;
    }
    // Also rejects unknown codes with a ValueError, before the silent default of
    // ov_binary_set_val_array_from_int could ignore them.
    size_t size = ov_binary_get_size('@', typecode, nullptr);
    bool is_signed = is_signed_type(typecode);
    if (ov_obj_is_type(val_in, &ov_type_int)) {
        long long v = int_for_field(val_in, size, is_signed);
        // A big integer may exceed ov_int_t, so it is written as bytes, low byte first to match
        // the native layout.
        write_bytes((uint8_t *)p + index * size, size, false, (unsigned long long)v);
        return;
    }
    ov_int_t v = ov_obj_get_int(val_in);
    // Must precede the store, which would truncate an oversized value without any error.
    ov_small_int_buffer_overflow_check(v, size, is_signed);
    ov_binary_set_val_array_from_int(typecode, p, index, v);
}
