// MessagePack encoding and decoding straight through a stream's protocol functions: one small
// write or read per header and per payload, big-endian numbers, extensions as ExtType.
#include <string.h>

#include "py/runtime.h"
#include "py/stream.h"
#include "py/unicode.h"
#include "shared-bindings/msgpack/ExtType.h"
#include "shared-bindings/msgpack/__init__.h"

// Turns objects into MessagePack bytes on a stream and back, one value per call. Both directions
// recurse through a single dispatcher, pack_value or unpack_value, which handles scalars itself
// and hands containers to helpers that call it again for their items. The state passed along is
// this small struct: packing fills in only the write function and unpacking only the read
// function, so the two sets of helpers cannot be mixed on one instance. Nothing is buffered
// between calls, and errors leave as exceptions, so a failed pack may already have put part of a
// value on the stream.
typedef struct _msgpack_stream_t {
    ov_obj_t stream_obj;
    ov_uint_t (*read)(ov_obj_t obj, void *buf, ov_uint_t size, int *errcode);
    ov_uint_t (*write)(ov_obj_t obj, const void *buf, ov_uint_t size, int *errcode);
    int errcode;
} msgpack_stream_t;

// Containers read from a stream are presized only up to this many entries; longer ones grow as
// their items arrive, so a forged count cannot claim memory the data never fills.
#define PRESIZE_MAX (256)
// Byte strings are read in pieces of this size for the same reason.
#define READ_PIECE (256)

// ---- Stream access ------------------------------------------------------------------------

static void read_bytes(msgpack_stream_t *s, void *buf_in, size_t size) {
    // A stream may deliver fewer bytes than asked, so this loops until size is reached. End of
    // data before the first byte of a call raises EOFError, after some bytes ValueError. The
    // distinction is per call, not per value: a header whose payload is missing entirely also ends
    // in EOFError.
    byte *buf = (byte *)buf_in;
    size_t done = 0;
    while (done < size) {
        ov_uint_t n = s->read(s->stream_obj, buf + done, size - done, &s->errcode);
        if (n == OV_STREAM_ERROR) {
            ov_raise_OSError(s->errcode);
        }
        if (n == 0) {
            if (done == 0) {
                ov_raise_msg(&ov_type_EOFError, nullptr);
            }
            ov_raise_ValueError(OV_ERROR_TEXT("short read"));
        }
        done += n;
    }
}

static void write_bytes(msgpack_stream_t *s, const void *buf_in, size_t size) {
    const byte *buf = (const byte *)buf_in;
    // Partial writes are continued from where the stream stopped. A write that accepts nothing is
    // treated as an error, since retrying it could loop forever.
    while (size > 0) {
        ov_uint_t n = s->write(s->stream_obj, buf, size, &s->errcode);
        if (n == OV_STREAM_ERROR) {
            ov_raise_OSError(s->errcode);
        }
        if (n == 0) {
            ov_raise_msg(&ov_type_EOFError, nullptr);
        }
        buf += n;
        size -= n;
    }
}

// ---- Packing ------------------------------------------------------------------------------

// A type byte followed by the low `size` bytes of value, big-endian, in one write.
static void write_header(msgpack_stream_t *s, byte code, size_t size, uint32_t value) {
    // Room for the type byte and at most four value bytes, so size must not exceed 4. With size 0
    // only the type byte goes out.
    byte buf[5];
    buf[0] = code;
    for (size_t i = 0; i < size; i++) {
        // Most significant byte first: value 0x012c with size 2 gives 0x01, then 0x2c. Higher bits
        // of value are dropped, which is what lets pack_int pass negative numbers as uint32_t.
        buf[1 + i] = (byte)(value >> (8 * (size - 1 - i)));
    }
    write_bytes(s, buf, 1 + size);
}

// The 8-, 16- or 32-bit length form of a family whose first code is base.
static void write_size(msgpack_stream_t *s, byte base, size_t n) {
    // The three codes of a family are consecutive. For base 0xd9, n = 300 is written as 0xda 0x01
    // 0x2c.
    if (n < 256) {
        write_header(s, base, 1, (uint32_t)n);
    } else if (n <= 0xffff) {
        write_header(s, (byte)(base + 1), 2, (uint32_t)n);
    } else {
        write_header(s, (byte)(base + 2), 4, (uint32_t)n);
    }
}

// Counts of arrays and maps have no 8-bit form, unlike write_size: up to fix_max the count sits in
// the type byte, and above that 16 or 32 bits follow. An array of 3 becomes the single byte 0x93,
// one of 20 becomes 0xdc 0x00 0x14.
static void write_count(msgpack_stream_t *s, byte fix_base, byte base16, size_t n, size_t fix_max) {
    if (n <= fix_max) {
        write_header(s, (byte)(fix_base + n), 0, 0);
    } else if (n <= 0xffff) {
        write_header(s, base16, 2, (uint32_t)n);
    } else {
        write_header(s, (byte)(base16 + 1), 4, (uint32_t)n);
    }
}

static void pack_int(msgpack_stream_t *s, ov_int_t x) {
    // Values in this range are their own type byte: 5 is written as 0x05 and -1 as 0xff. The later
    // branches pick the narrowest signed form that holds x, so 200 does not fit 8 signed bits and
    // takes 0xd1 0x00 0xc8.
    if (x >= -31 && x <= 127) {
        write_header(s, (byte)x, 0, 0);
    } else if (x >= -128 && x <= 127) {
        write_header(s, 0xd0, 1, (uint32_t)x);
    } else if (x >= -32768 && x <= 32767) {
        write_header(s, 0xd1, 2, (uint32_t)x);
    } else {
        write_header(s, 0xd2, 4, (uint32_t)x);
    }
}

static void pack_bytes(msgpack_stream_t *s, const void *data, size_t len) {
    if (len > 0) {
        write_bytes(s, data, len);
    }
}

// Declared ahead because the container helpers and the dispatcher call each other.
static void pack_value(msgpack_stream_t *s, ov_obj_t obj, ov_obj_t default_handler);

static void pack_array(msgpack_stream_t *s, ov_obj_t obj, ov_obj_t default_handler) {
    size_t n;
    ov_obj_t *items;
    ov_obj_get_array(obj, &n, &items);
    write_count(s, 0x90, 0xdc, n, 15);
    for (size_t i = 0; i < n; i++) {
        // A default handler may change a list under us: look at it afresh for every item.
        size_t now;
        ov_obj_get_array(obj, &now, &items);
        // The header with n has already been sent, so a list of another length could no longer
        // match it. A replaced item with the length unchanged is accepted, and the new item is
        // packed.
        if (now != n) {
            ov_raise_RuntimeError(OV_ERROR_TEXT("list changed size during iteration"));
        }
        pack_value(s, items[i], default_handler);
    }
}

static void pack_dict(msgpack_stream_t *s, ov_obj_t obj, ov_obj_t default_handler) {
    ov_map_t *map = ov_obj_dict_get_map(obj);
    size_t n = map->used;
    write_count(s, 0x80, 0xde, n, 15);
    // The table is walked by slot, not by entry, because free slots can lie between filled ones;
    // exactly n filled ones are expected.
    for (size_t i = 0; i < map->alloc; i++) {
        if (!ov_map_slot_is_filled(map, i)) {
            continue;
        }
        // Both halves are taken before either is packed, since packing the key can run the default
        // handler, which may alter the dictionary.
        ov_obj_t key = map->table[i].key;
        ov_obj_t value = map->table[i].value;
        pack_value(s, key, default_handler);
        pack_value(s, value, default_handler);
        // Checked after each pair for the same reason as in pack_array: the count is already on
        // the stream. Only a change in the number of entries is noticed.
        if (map->used != n) {
            ov_raise_RuntimeError(OV_ERROR_TEXT("dictionary changed size during iteration"));
        }
    }
}

static void pack_value(msgpack_stream_t *s, ov_obj_t obj, ov_obj_t default_handler) {
    // Nesting depth follows the data, and a list that contains itself would recurse without end;
    // this check turns that into an exception.
    OV_STACK_CHECK();
    if (ov_obj_is_small_int(obj)) {
        pack_int(s, OV_OBJ_SMALL_INT_VALUE(obj));
    } else if (ov_obj_is_float(obj)) {
        float f = ov_obj_float_get(obj);
        uint32_t bits;
        // Copies the bit pattern rather than converting the number: 1.0 becomes 0x3f800000 and
        // goes out as 0xca 0x3f 0x80 0x00 0x00.
        memcpy(&bits, &f, sizeof(bits));
        write_header(s, 0xca, 4, bits);
    } else if (obj == ov_const_none) {
        write_header(s, 0xc0, 0, 0);
    } else if (obj == ov_const_false) {
        write_header(s, 0xc2, 0, 0);
    } else if (obj == ov_const_true) {
        write_header(s, 0xc3, 0, 0);
    } else if (ov_obj_is_str(obj)) {
        size_t len;
        const char *data = ov_obj_str_get_data(obj, &len);
        // len counts bytes, not characters. Up to 31 fits in the low five bits of the type byte,
        // so a 5-byte string starts with 0xa5.
        if (len <= 31) {
            write_header(s, (byte)(0xa0 + len), 0, 0);
        } else {
            write_size(s, 0xd9, len);
        }
        pack_bytes(s, data, len);
    } else if (ov_obj_is_type(obj, &mod_msgpack_exttype_type)) {
        mod_msgpack_extype_obj_t *ext = OV_OBJ_TO_PTR(obj);
        ov_buffer_info_t bufinfo;
        ov_get_buffer_raise(ext->data, &bufinfo, OV_BUFFER_READ);
        size_t n = bufinfo.len;
        // Negative codes wrap to their two's complement byte, -1 to 0xff, and read_ext reverses
        // this with its int8_t cast.
        byte code = (byte)ext->code;
        // Data of 1, 2, 4, 8 or 16 bytes has a fixed-size form; any other length gets ext8/16/32.
        byte fixed = n == 1 ? 0xd4 : n == 2 ? 0xd5 : n == 4 ? 0xd6 : n == 8 ? 0xd7 : n == 16 ? 0xd8 : 0;
        if (fixed != 0) {
            // Here the value after the type byte is the extension code, as the length is implied:
            // 4 bytes of data with code 5 start with 0xd6 0x05.
            write_header(s, fixed, 1, code);
        } else {
            write_size(s, 0xc7, n);
            // In the variable forms the length comes before the extension code, so 3 bytes with
            // code 5 start with 0xc7 0x03 0x05.
            write_header(s, code, 0, 0);
        }
        pack_bytes(s, bufinfo.buf, n);
    } else if (ov_obj_is_type(obj, &ov_type_tuple) || ov_obj_is_type(obj, &ov_type_list)) {
        pack_array(s, obj, default_handler);
    } else if (ov_obj_is_dict_or_ordereddict(obj)) {
        pack_dict(s, obj, default_handler);
    } else {
        ov_buffer_info_t bufinfo;
        // Whatever was not matched above but offers a readable buffer is stored as binary data.
        // The default handler is consulted only after that, so it is not called for such objects.
        if (ov_get_buffer(obj, &bufinfo, OV_BUFFER_READ)) {
            write_size(s, 0xc4, bufinfo.len);
            pack_bytes(s, bufinfo.buf, bufinfo.len);
        } else if (default_handler != OV_OBJ_NULL) {
            // The replacement is packed without a handler. An unsupported object in it, at any
            // depth, raises ValueError instead of calling the handler again, which also stops a
            // handler that returns its own argument.
            pack_value(s, ov_call_function_1(default_handler, obj), OV_OBJ_NULL);
        } else {
            ov_raise_ValueError(OV_ERROR_TEXT("no default packer"));
        }
    }
}

void common_hal_msgpack_pack(ov_obj_t obj, ov_obj_t stream_obj, ov_obj_t default_handler) {
    msgpack_stream_t s = {};
    s.stream_obj = stream_obj;
    // Fetched before anything is packed, so an object without a usable write function is rejected
    // with no output made.
    s.write = ov_get_stream_raise(stream_obj, OV_STREAM_OP_WRITE)->write;
    pack_value(&s, obj, default_handler);
}

// ---- Unpacking ----------------------------------------------------------------------------

static byte read_byte(msgpack_stream_t *s) {
    byte b;
    read_bytes(s, &b, 1);
    return b;
}

// A big-endian unsigned number of `size` (1 to 8) bytes.
static uint64_t read_uint(msgpack_stream_t *s, size_t size) {
    byte buf[8];
    // buf holds 8 bytes, the upper limit for size.
    read_bytes(s, buf, size);
    uint64_t v = 0;
    for (size_t i = 0; i < size; i++) {
        v = (v << 8) | buf[i];
    }
    return v;
}

// Reads n payload bytes into vstr, growing it piece by piece as the data arrives.
static void read_payload(msgpack_stream_t *s, vstr_t *vstr, size_t n) {
    // The first allocation is at most READ_PIECE bytes whatever n claims. The extra byte for short
    // payloads also keeps the request above zero when n is 0.
    vstr_init(vstr, n < READ_PIECE ? n + 1 : READ_PIECE);
    while (n > 0) {
        size_t piece = n < READ_PIECE ? n : READ_PIECE;
        read_bytes(s, vstr_add_len(vstr, piece), piece);
        n -= piece;
    }
}

static ov_obj_t read_bin(msgpack_stream_t *s, size_t n) {
    vstr_t vstr;
    read_payload(s, &vstr, n);
    return ov_obj_new_bytes_from_vstr(&vstr);
}

static ov_obj_t read_str(msgpack_stream_t *s, size_t n) {
    vstr_t vstr;
    read_payload(s, &vstr, n);
    if (!utf8_check((const byte *)vstr.buf, vstr.len)) {
        ov_obj_new_str(vstr.buf, vstr.len);  // raises the UnicodeError of invalid text
    }
    return ov_obj_new_str_from_utf8_vstr(&vstr);
}

static ov_obj_t unpack_value(msgpack_stream_t *s, ov_obj_t ext_hook, bool use_list);

static ov_obj_t read_array(msgpack_stream_t *s, size_t n, ov_obj_t ext_hook, bool use_list) {
    // Small sequences are allocated at full length and filled in place through items, which works
    // alike for lists and tuples.
    if (n <= PRESIZE_MAX) {
        ov_obj_t seq = use_list ? ov_obj_new_list(n, nullptr) : ov_obj_new_tuple(n, nullptr);
        size_t len;
        ov_obj_t *items;
        ov_obj_get_array(seq, &len, &items);
        for (size_t i = 0; i < n; i++) {
            items[i] = unpack_value(s, ext_hook, use_list);
        }
        return seq;
    }
    // A tuple cannot grow, so a long one is gathered in a list first and copied at the end. With n
    // = 300 and use_list false, 300 appends are followed by one tuple of 300.
    ov_obj_t list = ov_obj_new_list(0, nullptr);
    for (size_t i = 0; i < n; i++) {
        ov_obj_list_append(list, unpack_value(s, ext_hook, use_list));
    }
    if (use_list) {
        return list;
    }
    size_t len;
    ov_obj_t *items;
    ov_obj_list_get(list, &len, &items);
    return ov_obj_new_tuple(len, items);
}

static ov_obj_t read_map(msgpack_stream_t *s, size_t n, ov_obj_t ext_hook, bool use_list) {
    // The count only sets the initial size; beyond PRESIZE_MAX entries the dictionary grows as
    // they are stored.
    ov_obj_t dict = ov_obj_new_dict(n <= PRESIZE_MAX ? n : PRESIZE_MAX);
    for (size_t i = 0; i < n; i++) {
        ov_obj_t key = unpack_value(s, ext_hook, use_list);
        ov_obj_t value = unpack_value(s, ext_hook, use_list);
        ov_obj_dict_store(dict, key, value);
    }
    return dict;
}

static ov_obj_t read_ext(msgpack_stream_t *s, size_t n, ov_obj_t ext_hook) {
    // The extension code precedes the data and is not counted in n. It must be read first to keep
    // the stream in step.
    ov_obj_t code = OV_OBJ_NEW_SMALL_INT((int8_t)read_byte(s));
    ov_obj_t data = read_bin(s, n);
    // With a hook, its return value stands in for the extension in the result, even inside
    // containers; an ExtType is built only without one.
    if (ext_hook != OV_OBJ_NULL) {
        return ov_call_function_2(ext_hook, code, data);
    }
    return mod_msgpack_exttype_new(OV_OBJ_SMALL_INT_VALUE(code), data);
}

// The signed value of the low `size` bytes of v.
static ov_obj_t new_int_signed(uint64_t v, size_t size) {
    // Flipping the sign bit and subtracting it extends the sign: for size 1, 0xfe becomes 0x7e
    // (126), minus 128 gives -2. Eight-byte values already fill the 64 bits and need only the
    // cast.
    if (size < 8) {
        uint64_t sign = (uint64_t)1 << (8 * size - 1);
        v = (v ^ sign) - sign;
    }
    return ov_obj_new_int_from_ll((long long)v);
}

static ov_obj_t unpack_value(msgpack_stream_t *s, ov_obj_t ext_hook, bool use_list) {
    // The depth here is dictated by the incoming data, so deeply nested input must end in an
    // exception rather than a stack overflow.
    OV_STACK_CHECK();
    byte n = read_byte(s);
    // Both single-byte integer ranges are covered by one signed cast: 0x05 is 5, 0xff is -1 and
    // 0xe0 is -32. The tests below rely on these ranges being gone and run in ascending order.
    if (n <= 0x7f || n >= 0xe0) {
        return OV_OBJ_NEW_SMALL_INT((int8_t)n);
    }
    if (n <= 0x8f) {
        return read_map(s, n & 0x0f, ext_hook, use_list);
    }
    if (n <= 0x9f) {
        return read_array(s, n & 0x0f, ext_hook, use_list);
    }
    if (n <= 0xbf) {
        return read_str(s, n & 0x1f);
    }
    switch (n) {
        case 0xc0:
            return ov_const_none;
        case 0xc2:
            return ov_const_false;
        case 0xc3:
            return ov_const_true;
        case 0xc4:
        case 0xc5:
        case 0xc6:
            // The offset within the family gives the width of the length field: 0xc4, 0xc5 and
            // 0xc6 read 1, 2 and 4 bytes.
            return read_bin(s, (size_t)read_uint(s, (size_t)1 << (n - 0xc4)));
        case 0xc7:
        case 0xc8:
        case 0xc9:
            return read_ext(s, (size_t)read_uint(s, (size_t)1 << (n - 0xc7)), ext_hook);
        case 0xca: {
            uint32_t bits = (uint32_t)read_uint(s, 4);
            float f;
            memcpy(&f, &bits, sizeof(f));
            return ov_obj_new_float(f);
        }
        case 0xcb: {
            uint64_t bits = read_uint(s, 8);
            double d;
            memcpy(&d, &bits, sizeof(d));
            // Doubles are narrowed to float, so digits beyond single precision are lost.
            return ov_obj_new_float((float)d);
        }
        case 0xcc:
        case 0xcd:
        case 0xce:
        case 0xcf:
            return ov_obj_new_int_from_ull(read_uint(s, (size_t)1 << (n - 0xcc)));
        case 0xd0:
        case 0xd1:
        case 0xd2:
        case 0xd3: {
            size_t size = (size_t)1 << (n - 0xd0);
            return new_int_signed(read_uint(s, size), size);
        }
        case 0xd4:
        case 0xd5:
        case 0xd6:
        case 0xd7:
        case 0xd8:
            // The offset gives the data length itself, 1 to 16 bytes; no length field is read.
            return read_ext(s, (size_t)1 << (n - 0xd4), ext_hook);
        case 0xd9:
        case 0xda:
        case 0xdb:
            return read_str(s, (size_t)read_uint(s, (size_t)1 << (n - 0xd9)));
        case 0xdc:
        case 0xdd:
            // Starts from 2 because the smallest count field is 16 bits: 0xdc reads 2 bytes and
            // 0xdd reads 4.
            return read_array(s, (size_t)read_uint(s, (size_t)2 << (n - 0xdc)), ext_hook, use_list);
        case 0xde:
        case 0xdf:
            return read_map(s, (size_t)read_uint(s, (size_t)2 << (n - 0xde)), ext_hook, use_list);
        default:  // 0xc1, never used by the format
            ov_raise_ValueError(OV_ERROR_TEXT("Invalid format"));
    }
}

ov_obj_t common_hal_msgpack_unpack(ov_obj_t stream_obj, ov_obj_t ext_hook, bool use_list) {
    msgpack_stream_t s = {};
    s.stream_obj = stream_obj;
    s.read = ov_get_stream_raise(stream_obj, OV_STREAM_OP_READ)->read;
    // Consumes exactly one value with no read-ahead, so calling again on the same stream continues
    // with the next value.
    return unpack_value(&s, ext_hook, use_list);
}
