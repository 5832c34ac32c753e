// array, bytearray and memoryview: typed element storage, buffer access and views.
#include "py/objarray.h"

#include "py/binary.h"
#include "py/gc.h"
#include "py/objexcept.h"
#include "py/objslice.h"
#include "py/objstr.h"
#include "py/ovprint.h"
#include "py/runtime.h"

// Arrays grow by this many elements when appending.
#define ARRAY_GROW (8)

// A memoryview remembers the object it views: its memory is looked up again on every access,
// so that a view never writes into a block that a resize of the object has freed.
typedef struct _ov_obj_memoryview_t {
    // The array part must stay the first member: pointers to this struct are used as
    // ov_obj_array_t pointers and cast back when the type is memoryview.
    ov_obj_array_t arr;  // typecode (bit 7: writable), free = element offset, len, items
    ov_obj_t source;     // null for views made from C over fixed memory
} ov_obj_memoryview_t;

static bool is_memoryview(ov_obj_t o) {
    return ov_obj_is_type(o, &ov_type_memoryview);
}

// Strips the writable bit so that the result can be used as a plain type letter. Code that needs
// the flag itself has to read typecode directly.
static char elem_code(const ov_obj_array_t *o) {
    return (char)(o->typecode & ~OV_OBJ_ARRAY_TYPECODE_FLAG_RW);
}

static size_t elem_size(const ov_obj_array_t *o) {
    return ov_binary_get_size('@', elem_code(o), nullptr);
}

// Finds the array struct behind an object. The three built-in types are used directly; for another
// object the bytearray held as its native base is taken, and one without such a base raises
// TypeError. Views pass too, so a caller that resizes has to reject them itself.
static ov_obj_array_t *native_array(ov_obj_t self_in) {
    const ov_obj_type_t *t = ov_obj_get_type(self_in);
    if (t == &ov_type_array || t == &ov_type_bytearray || t == &ov_type_memoryview) {
        return OV_OBJ_TO_PTR(self_in);
    }
    ov_obj_t native = ov_obj_cast_to_native_base(self_in, OV_OBJ_FROM_PTR(&ov_type_bytearray));
    if (native == OV_OBJ_NULL) {
        ov_raise_TypeError(nullptr);
    }
    return OV_OBJ_TO_PTR(native);
}

// Start of the elements of o. For a view over an object, the object's memory is fetched anew
// and the view's range checked against its current length.
static byte *array_data(const ov_obj_array_t *o) {
    if (o->base.type != &ov_type_memoryview) {
        return (byte *)o->items;
    }
    const ov_obj_memoryview_t *mv = (const ov_obj_memoryview_t *)o;
    size_t sz = elem_size(o);
    if (mv->source == OV_OBJ_NULL) {
        // In a view, free is the offset of the first element, not spare room. With no source there
        // is no current length to check against, so items is used as it was given.
        return (byte *)o->items + o->free * sz;
    }
    ov_buffer_info_t bi;
    ov_get_buffer_raise(mv->source, &bi, OV_BUFFER_READ);
    // Offset and length count elements, while the buffer length counts bytes. A view with offset 4
    // and length 4 over one-byte elements needs 8 bytes; once its bytearray has shrunk to 6, the
    // access raises ValueError instead of reading past the end.
    if ((o->free + o->len) * sz > bi.len) {
        ov_raise_ValueError(OV_ERROR_TEXT("memoryview: underlying buffer was resized"));
    }
    return (byte *)bi.buf + o->free * sz;
}

// Allocates the header and a block for n elements with no spare room. The elements are not
// initialized, so the caller must fill them before the object is used.
static ov_obj_array_t *array_new(const ov_obj_type_t *type, char typecode, size_t n) {
    size_t sz = ov_binary_get_size('@', typecode, nullptr);
    ov_obj_array_t *o = ov_obj_malloc(ov_obj_array_t, type);
    o->typecode = (byte)typecode;
    o->free = 0;
    o->len = n;
    // An empty array still asks for one byte, so items refers to a real block that array_reserve
    // can later grow.
    o->items = m_malloc_without_collect(sz * n == 0 ? 1 : sz * n);
    return o;
}

ov_obj_t ov_obj_new_bytearray(size_t n, const void *items) {
    ov_obj_array_t *o = array_new(&ov_type_bytearray, OV_BYTEARRAY_TYPECODE, n);
    // The guard lets callers pass a null items pointer together with n == 0, since memcpy must not
    // be given a null pointer even for zero bytes.
    if (n != 0) {
        memcpy(o->items, items, n);
    }
    return OV_OBJ_FROM_PTR(o);
}

ov_obj_t ov_obj_new_bytearray_of_zeros(size_t n) {
    ov_obj_array_t *o = array_new(&ov_type_bytearray, OV_BYTEARRAY_TYPECODE, n);
    memset(o->items, 0, n);
    return OV_OBJ_FROM_PTR(o);
}

// Wraps the caller's memory without copying it, so that memory must outlive its use here and
// element stores write straight into it. With free at 0, the first growth goes through
// array_reserve; if the memory is not on the GC heap, the contents are then copied and the
// bytearray stops sharing it.
ov_obj_t ov_obj_new_bytearray_by_ref(size_t n, void *items) {
    ov_obj_array_t *o = ov_obj_malloc(ov_obj_array_t, &ov_type_bytearray);
    o->typecode = OV_BYTEARRAY_TYPECODE;
    o->free = 0;
    o->len = n;
    o->items = items;
    return OV_OBJ_FROM_PTR(o);
}

// The offset counts elements of typecode, not bytes, and is stored in the free field, whose
// maximum is why it is checked first. When source is set, array_data ignores items and asks the
// source for its buffer.
static ov_obj_memoryview_t *memoryview_new(byte typecode, size_t nitems, void *items, ov_obj_t source, size_t offset) {
    if (offset > OV_OBJ_ARRAY_FREE_MAX) {
        ov_raise_msg(&ov_type_OverflowError, OV_ERROR_TEXT("memoryview offset too large"));
    }
    ov_obj_memoryview_t *o = ov_obj_malloc(ov_obj_memoryview_t, &ov_type_memoryview);
    o->arr.typecode = typecode;
    o->arr.free = offset;
    o->arr.len = nitems;
    o->arr.items = items;
    o->source = source;
    return o;
}

// The view has no source object, so nothing here tracks the memory: the caller must keep it valid
// while the view is in use. The typecode has to include the writable bit if stores are to be
// allowed.
ov_obj_t ov_obj_new_memoryview(byte typecode, size_t nitems, void *items) {
    return OV_OBJ_FROM_PTR(memoryview_new(typecode, nitems, items, OV_OBJ_NULL, 0));
}

// ---- Growing -----------------------------------------------------------------------------------

// Makes room for n more elements; exact selects growth to exactly the needed size.
static void array_reserve(ov_obj_array_t *o, size_t n, bool exact) {
    // Enough spare room means no allocation and no move. Past this point items may change, so
    // callers must reload any pointer into the block afterwards.
    if (o->free >= n) {
        return;
    }
    size_t sz = elem_size(o);
    // Appending to a full array adds 8 slots, so the next seven appends need no allocation. Exact
    // growth adds just the shortfall: with 3 spare slots and 5 needed, it adds 2.
    size_t extra = exact ? n - o->free : ARRAY_GROW;
    if (extra < n - o->free) {
        extra = n - o->free;
    }
    // The spare count must fit its 24-bit field, and the byte size a machine word.
    size_t new_alloc;
    if (extra > OV_OBJ_ARRAY_FREE_MAX || __builtin_add_overflow(o->len + o->free, extra, &new_alloc) ||
        __builtin_mul_overflow(new_alloc, sz, &new_alloc)) {
        ov_raise_MemoryError();
    }
    if (gc_ptr_on_heap(o->items)) {
        o->items = m_realloc(o->items, new_alloc);
    } else {
        // Memory lent by C code (a bytearray by reference) is copied, never reallocated.
        void *p = m_malloc_without_collect(new_alloc);
        memcpy(p, o->items, o->len * sz);
        o->items = p;
    }
    // Only the spare count changes here. The caller writes the new elements, then raises len and
    // lowers free by the same number, which keeps len + free equal to the allocated capacity.
    o->free += extra;
}

static ov_obj_t array_append(ov_obj_t self_in, ov_obj_t arg) {
    ov_obj_array_t *self = native_array(self_in);
    if (is_memoryview(self_in)) {
        ov_raise_TypeError(nullptr);
    }
    // Check the value before growing, so that a bad value changes nothing.
    byte tmp[8];
    // The value is converted into a scratch buffer large enough for one element, then copied into
    // place after growth.
    ov_binary_set_val_array(elem_code(self), tmp, 0, arg);
    array_reserve(self, 1, false);
    size_t sz = elem_size(self);
    memcpy((byte *)self->items + self->len * sz, tmp, sz);
    self->len++;
    self->free--;
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(array_append_obj, array_append);

// Appends the items of any iterable one by one.
static void append_items(ov_obj_t self_in, ov_obj_t iterable) {
    ov_obj_iter_buf_t iter_buf;
    ov_obj_t iter = ov_getiter(iterable, &iter_buf);
    ov_obj_t item;
    // Each append looks up the array's state again, so reallocation during the loop does no harm.
    // If an item fails to convert, the exception leaves the earlier items in the array.
    while ((item = ov_iternext(iter)) != OV_OBJ_STOP_ITERATION) {
        array_append(self_in, item);
    }
}

// Bytes of a buffer as whole elements of size sz: ValueError when the length does not divide.
static size_t buffer_elems(const ov_buffer_info_t *bi, size_t sz) {
    if (bi->len % sz != 0) {
        ov_raise_ValueError(OV_ERROR_TEXT("bytes length not a multiple of item size"));
    }
    return bi->len / sz;
}

static ov_obj_t array_extend(ov_obj_t self_in, ov_obj_t arg_in) {
    ov_obj_array_t *self = native_array(self_in);
    if (is_memoryview(self_in)) {
        ov_raise_TypeError(nullptr);
    }
    size_t sz = elem_size(self);
    ov_buffer_info_t bi;
    // A buffer is taken as raw bytes, without converting elements or comparing typecodes:
    // extending an array of two-byte elements with 4 bytes adds 2 elements. A str is kept out of
    // this path and goes through its items instead.
    if (!ov_obj_is_str(arg_in) && ov_get_buffer(arg_in, &bi, OV_BUFFER_READ)) {
        size_t n = buffer_elems(&bi, sz);
        if (n == 0) {
            return ov_const_none;
        }
        // The source may lie in this array's own block (itself, or a view of it), which the
        // reallocation may move: keep its offset rather than the pointer.
        byte *old = (byte *)self->items;
        size_t cap = (self->len + self->free) * sz;
        // The test covers the whole capacity, not just the used part. For example, a view starting
        // at byte 2 of this block gives off = 2, and src is rebuilt from the new items pointer
        // after the reserve.
        bool own = (byte *)bi.buf >= old && (byte *)bi.buf < old + cap;
        size_t off = own ? (size_t)((byte *)bi.buf - old) : 0;
        array_reserve(self, n, true);
        const void *src = own ? (byte *)self->items + off : bi.buf;
        memmove((byte *)self->items + self->len * sz, src, n * sz);
        self->len += n;
        self->free -= n;
        return ov_const_none;
    }
    append_items(self_in, arg_in);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(array_extend_obj, array_extend);

// ---- Construction -------------------------------------------------------------------------------

// Fills a new array from an initializer: raw bytes from a buffer, or the items of an iterable.
static ov_obj_t array_from_initializer(const ov_obj_type_t *type, char typecode, ov_obj_t init) {
    size_t sz = ov_binary_get_size('@', typecode, nullptr);
    ov_buffer_info_t bi;
    // A bytearray takes the raw bytes of any buffer except a str, but an array does so only for
    // bytes and bytearray. Four raw bytes thus make 2 two-byte elements, while another array is
    // converted item by item and keeps its values. The buffer info is filled in only when raw is
    // true.
    bool raw = type == &ov_type_bytearray
        ? (!ov_obj_is_str(init) && ov_get_buffer(init, &bi, OV_BUFFER_READ))
        : ((ov_obj_is_type(init, &ov_type_bytes) || ov_obj_get_type(init) == &ov_type_bytearray) &&
              ov_get_buffer(init, &bi, OV_BUFFER_READ));
    if (raw) {
        size_t n = buffer_elems(&bi, sz);
        ov_obj_array_t *o = array_new(type, typecode, n);
        if (bi.len != 0) {
            memcpy(o->items, bi.buf, bi.len);
        }
        return OV_OBJ_FROM_PTR(o);
    }
    // Otherwise the items are converted one by one, into room reserved once when the length
    // is known.
    ov_obj_array_t *o = array_new(type, typecode, 0);
    ov_obj_t len_in = ov_obj_len_maybe(init);
    ov_int_t hint = ov_obj_is_small_int(len_in) ? OV_OBJ_SMALL_INT_VALUE(len_in) : 0;
    // The length is only a hint. Unknown, zero or large lengths reserve nothing and leave growth
    // to array_append, so a huge claimed length does not cause a huge allocation up front. If more
    // items arrive than announced, append grows the array as usual.
    if (hint > 0 && hint < 4096) {
        array_reserve(o, (size_t)hint, true);
    }
    ov_obj_t self = OV_OBJ_FROM_PTR(o);
    append_items(self, init);
    return self;
}

static ov_obj_t array_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    (void)type;
    ov_arg_check_num(n_args, n_kw, 1, 2, false);
    size_t l;
    const char *tc = ov_obj_str_get_data(args[0], &l);
    // The letter 'x' means a pad byte in struct notation and has no value to store. The bytearray
    // code is refused because it marks bytearrays internally: an array carrying it would print and
    // compare as one.
    if (l != 1 || tc[0] == 'x' || tc[0] == OV_BYTEARRAY_TYPECODE) {
        ov_raise_ValueError(OV_ERROR_TEXT("bad typecode"));
    }
    ov_binary_get_size('@', tc[0], nullptr);
    if (n_args == 1) {
        return OV_OBJ_FROM_PTR(array_new(&ov_type_array, tc[0], 0));
    }
    return array_from_initializer(&ov_type_array, tc[0], args[1]);
}

static ov_obj_t bytearray_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    (void)type;
    if (n_kw != 0) {
        ov_raise_NotImplementedError(OV_ERROR_TEXT("keyword argument(s) not implemented - use normal args instead"));
    }
    if (n_args == 0) {
        return OV_OBJ_FROM_PTR(array_new(&ov_type_bytearray, OV_BYTEARRAY_TYPECODE, 0));
    }
    ov_obj_t arg = args[0];
    if (ov_obj_is_str(arg)) {
        if (n_args < 2 || n_args > 3) {
            ov_raise_TypeError(OV_ERROR_TEXT("string argument without an encoding"));
        }
        GET_STR_DATA_LEN(arg, d, l);
        return ov_obj_new_bytearray(l, d);
    }
    if (n_args > 1) {
        ov_raise_TypeError(OV_ERROR_TEXT("wrong number of arguments"));
    }
    // Integers are handled before the initializer path because they give a size, not contents: 3
    // makes three zero bytes and True makes one.
    if (ov_obj_is_small_int(arg) || ov_obj_is_bool(arg) || ov_obj_is_type(arg, &ov_type_int)) {
        ov_int_t n = ov_obj_get_int(arg);
        // This must come before the cast to size_t, which would turn -1 into the largest possible
        // size.
        if (n < 0) {
            ov_raise_ValueError(OV_ERROR_TEXT("negative count"));
        }
        return ov_obj_new_bytearray_of_zeros((size_t)n);
    }
    return array_from_initializer(&ov_type_bytearray, OV_BYTEARRAY_TYPECODE, arg);
}

static ov_obj_t memoryview_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    (void)type;
    ov_arg_check_num(n_args, n_kw, 1, 1, false);
    ov_obj_t arg = args[0];
    ov_buffer_info_t bi;
    // This also rejects objects without a buffer and, for a view argument, runs the range check in
    // array_data, so a view whose source has shrunk cannot be wrapped again.
    ov_get_buffer_raise(arg, &bi, OV_BUFFER_READ);
    if (is_memoryview(arg)) {
        // A view of a view keeps the inner offset and source.
        ov_obj_memoryview_t *inner = OV_OBJ_TO_PTR(arg);
        return OV_OBJ_FROM_PTR(memoryview_new((byte)inner->arr.typecode, inner->arr.len, inner->arr.items,
            inner->source, inner->arr.free));
    }
    byte typecode = (byte)(bi.typecode == 0 ? 'B' : bi.typecode);
    size_t sz = ov_binary_get_size('@', (char)typecode, nullptr);
    ov_buffer_info_t wbi;
    // Asking for a write buffer is how writability is found out. A refusal is not an error; it
    // just leaves the view read-only.
    if (ov_get_buffer(arg, &wbi, OV_BUFFER_WRITE)) {
        typecode |= OV_OBJ_ARRAY_TYPECODE_FLAG_RW;
    }
    return OV_OBJ_FROM_PTR(memoryview_new(typecode, bi.len / sz, bi.buf, arg, 0));
}

// ---- Printing -------------------------------------------------------------------------------------

static void array_print(const ov_print_t *print, ov_obj_t self_in, ov_print_kind_t kind) {
    (void)kind;
    ov_obj_array_t *o = native_array(self_in);
    byte *data = array_data(o);
    // Bytearrays print as a quoted bytes literal, other arrays as a list of values, such as
    // array('H', [1, 2]). An empty array leaves out the list and prints array('H').
    if (elem_code(o) == OV_BYTEARRAY_TYPECODE) {
        ov_print_str(print, "bytearray(b");
        ov_str_print_quoted(print, data, o->len, true);
        ov_print_str(print, ")");
        return;
    }
    ov_printf(print, "array('%c'", elem_code(o));
    if (o->len > 0) {
        ov_print_str(print, ", [");
        for (size_t i = 0; i < o->len; i++) {
            if (i > 0) {
                ov_print_str(print, ", ");
            }
            ov_obj_print_helper(print, ov_binary_get_val_array(elem_code(o), data, i), PRINT_REPR);
        }
        ov_print_str(print, "]");
    }
    ov_print_str(print, ")");
}

// ---- Operators --------------------------------------------------------------------------------------

static ov_obj_t array_unary_op(ov_unary_op_t op, ov_obj_t self_in) {
    ov_obj_array_t *o = native_array(self_in);
    switch (op) {
        case OV_UNARY_OP_BOOL:
            return ov_obj_new_bool(o->len != 0);
        case OV_UNARY_OP_LEN:
            return OV_OBJ_NEW_SMALL_INT(o->len);
        default:
            return OV_OBJ_NULL;
    }
}

static bool is_float_code(char c) {
    return c == 'f' || c == 'd' || c == 'e';
}

// Comparison code: bytearray and bytes count as 'b', letters compare regardless of case.
static char cmp_code(int typecode) {
    char c = (char)(typecode & ~OV_OBJ_ARRAY_TYPECODE_FLAG_RW);
    if (c == OV_BYTEARRAY_TYPECODE || c == 'B') {
        return 'b';
    }
    return (char)(c | 0x20);
}

static ov_obj_t array_compare(ov_binary_op_t op, ov_obj_t lhs_in, ov_obj_t rhs_in) {
    ov_buffer_info_t lbi, rbi;
    // An object without a buffer is simply unequal, while an ordering operator returns null as
    // unsupported.
    if (!ov_get_buffer(rhs_in, &rbi, OV_BUFFER_READ)) {
        return op == OV_BINARY_OP_EQUAL ? ov_const_false : OV_OBJ_NULL;
    }
    ov_get_buffer_raise(lhs_in, &lbi, OV_BUFFER_READ);
    // The comparison below works on raw bytes, which does not suit floats: 0.0 and -0.0 are equal
    // but have different bytes. Such codes, and codes of different kinds, raise instead of giving
    // a wrong answer.
    if (cmp_code(lbi.typecode) != cmp_code(rbi.typecode) || is_float_code((char)lbi.typecode) ||
        is_float_code((char)rbi.typecode)) {
        ov_raise_NotImplementedError(nullptr);
    }
    if (op != OV_BINARY_OP_EQUAL) {
        char c = (char)(lbi.typecode & ~OV_OBJ_ARRAY_TYPECODE_FLAG_RW);
        // Lowercase codes are refused for ordering, since as a raw byte -1 is 0xFF and would sort
        // above 1.
        if (!(c == OV_BYTEARRAY_TYPECODE || (c >= 'A' && c <= 'Z'))) {
            ov_raise_NotImplementedError(nullptr);
        }
    }
    return ov_obj_new_bool(ov_seq_cmp_bytes(op, (const byte *)lbi.buf, lbi.len, (const byte *)rbi.buf, rbi.len));
}

static ov_obj_t array_binary_op(ov_binary_op_t op, ov_obj_t lhs_in, ov_obj_t rhs_in) {
    ov_obj_array_t *lhs = native_array(lhs_in);
    switch (op) {
        case OV_BINARY_OP_ADD: {
            ov_buffer_info_t lbi, rbi;
            if (!ov_get_buffer(rhs_in, &rbi, OV_BUFFER_READ) || ov_obj_is_str(rhs_in)) {
                return OV_OBJ_NULL;
            }
            ov_get_buffer_raise(lhs_in, &lbi, OV_BUFFER_READ);
            size_t sz = elem_size(lhs);
            // Only the byte length of the right side has to fit; its typecode is not compared. The
            // result is always a new object, and its type follows the left side's code rather than
            // its class, so adding to a view produces an array or bytearray.
            size_t rn = buffer_elems(&rbi, sz);
            char code = elem_code(lhs);
            const ov_obj_type_t *type = code == OV_BYTEARRAY_TYPECODE ? &ov_type_bytearray : &ov_type_array;
            ov_obj_array_t *res = array_new(type, code, lhs->len + rn);
            memcpy(res->items, lbi.buf, lhs->len * sz);
            memcpy((byte *)res->items + lhs->len * sz, rbi.buf, rn * sz);
            return OV_OBJ_FROM_PTR(res);
        }
        case OV_BINARY_OP_INPLACE_ADD:
            if (is_memoryview(lhs_in)) {
                return OV_OBJ_NULL;
            }
            // The array is changed in place and the original object returned, so other references
            // see the added elements and a subclass instance keeps its identity.
            array_extend(lhs_in, rhs_in);
            return lhs_in;
        case OV_BINARY_OP_MULTIPLY:
        case OV_BINARY_OP_REVERSE_MULTIPLY:
        case OV_BINARY_OP_INPLACE_MULTIPLY: {
            ov_int_t n;
            if (is_memoryview(lhs_in) || !ov_obj_get_int_maybe(rhs_in, &n)) {
                return OV_OBJ_NULL;
            }
            size_t sz = elem_size(lhs);
            size_t bytes = ov_seq_multiply_len(sz, lhs->len, n);
            size_t count = bytes / sz;
            if (op == OV_BINARY_OP_INPLACE_MULTIPLY) {
                size_t old = lhs->len;
                if (count > old) {
                    array_reserve(lhs, count - old, true);
                }
                // The first copy is already in place. With 2 elements and n = 3, count is 6, 4
                // slots are reserved, and the pair is copied to positions 2 and 4. For n of zero
                // or less the loop does not run.
                for (size_t i = 1; i < (size_t)(n > 0 ? n : 0); i++) {
                    memcpy((byte *)lhs->items + i * old * sz, lhs->items, old * sz);
                }
                // The unsigned subtraction may wrap, but the sum comes out right: growing from 2
                // to 6 elements takes 4 off free, and shrinking adds the dropped elements to it.
                lhs->free += old - count;
                lhs->len = count;
                return lhs_in;
            }
            char code = elem_code(lhs);
            const ov_obj_type_t *type = code == OV_BYTEARRAY_TYPECODE ? &ov_type_bytearray : &ov_type_array;
            ov_obj_array_t *res = array_new(type, code, count);
            if (count != 0) {
                ov_seq_multiply(lhs->items, sz, lhs->len, (size_t)n, res->items);
            }
            return OV_OBJ_FROM_PTR(res);
        }
        case OV_BINARY_OP_CONTAINS: {
            if (elem_code(lhs) == OV_BYTEARRAY_TYPECODE) {
                const byte *data = array_data(lhs);
                if (ov_obj_is_small_int(rhs_in)) {
                    ov_int_t v = OV_OBJ_SMALL_INT_VALUE(rhs_in);
                    // The range test is needed because memchr looks only at the low byte: without
                    // it, 256 would match a zero byte.
                    return ov_obj_new_bool(v >= 0 && v <= 255 && memchr(data, (int)v, lhs->len) != nullptr);
                }
                ov_buffer_info_t rbi;
                if (!ov_get_buffer(rhs_in, &rbi, OV_BUFFER_READ)) {
                    return ov_const_false;
                }
                if (rbi.len == 0) {
                    return ov_const_true;
                }
                // Writing the bound as a sum avoids unsigned underflow when the searched bytes are
                // longer than the array; the loop then does not run at all.
                for (size_t i = 0; i + rbi.len <= lhs->len; i++) {
                    if (memcmp(data + i, rbi.buf, rbi.len) == 0) {
                        return ov_const_true;
                    }
                }
                return ov_const_false;
            }
            if (ov_obj_is_int(rhs_in) || ov_obj_is_bool(rhs_in)) {
                ov_raise_NotImplementedError(nullptr);
            }
            return ov_const_false;
        }
        case OV_BINARY_OP_EQUAL:
        case OV_BINARY_OP_LESS:
        case OV_BINARY_OP_LESS_EQUAL:
        case OV_BINARY_OP_MORE:
        case OV_BINARY_OP_MORE_EQUAL:
            return array_compare(op, lhs_in, rhs_in);
        default:
            return OV_OBJ_NULL;
    }
}

// ---- Subscripts -----------------------------------------------------------------------------------

static bool view_writable(const ov_obj_array_t *o) {
    // Only views use the writable bit, so arrays and bytearrays always accept stores.
    return o->base.type != &ov_type_memoryview || (o->typecode & OV_OBJ_ARRAY_TYPECODE_FLAG_RW) != 0;
}

static ov_obj_t array_slice_store(ov_obj_t self_in, ov_obj_array_t *o, const ov_bound_slice_t *b, ov_obj_t value) {
    size_t sz = elem_size(o);
    const byte *src;
    size_t src_n;
    ov_buffer_info_t bi;
    const ov_obj_type_t *vt = ov_obj_get_type(value);
    if (vt == &ov_type_array || vt == &ov_type_bytearray || vt == &ov_type_memoryview) {
        ov_obj_array_t *v = OV_OBJ_TO_PTR(value);
        if (elem_size(v) != sz) {
            ov_raise_ValueError(OV_ERROR_TEXT("lhs and rhs should be compatible"));
        }
        src = array_data(v);
        src_n = v->len;
    } else if (vt == &ov_type_bytes) {
        if (sz != 1) {
            ov_raise_ValueError(OV_ERROR_TEXT("lhs and rhs should be compatible"));
        }
        ov_get_buffer_raise(value, &bi, OV_BUFFER_READ);
        src = (const byte *)bi.buf;
        src_n = bi.len;
    } else {
        ov_raise_NotImplementedError(OV_ERROR_TEXT("array/bytes required on right side"));
    }
    size_t start = (size_t)b->start;
    size_t old_n = (size_t)(b->stop - b->start);
    if (is_memoryview(self_in)) {
        // A view cannot resize the memory it looks at, so the lengths must match. The copy uses
        // memmove because the source may overlap the target, as when part of a view is assigned to
        // another part.
        if (src_n != old_n) {
            ov_raise_ValueError(OV_ERROR_TEXT("lhs and rhs should be compatible"));
        }
        memmove(array_data(o) + start * sz, src, src_n * sz);
        return ov_const_none;
    }
    // Keep a copy when the source is this very array (it moves while resizing).
    byte *tmp = nullptr;
    // Spare capacity counts as part of the block. The copy is needed even without a reallocation,
    // because moving the tail could overwrite the source. The extra byte keeps the request nonzero
    // for an empty source.
    if (src >= (const byte *)o->items && src < (const byte *)o->items + (o->len + o->free) * sz) {
        tmp = (byte *)m_malloc_without_collect(src_n * sz + 1);
        memcpy(tmp, src, src_n * sz);
        src = tmp;
    }
    if (src_n > old_n) {
        array_reserve(o, src_n - old_n, true);
    }
    byte *items = (byte *)o->items;
    // The tail moves before the new elements are written, or it would be overwritten. Replacing
    // [1:3] of 5 elements with 3 others moves the last two from position 3 to 4, and len becomes
    // 6. When shrinking, the block stays as it is and the freed slots are added to free.
    memmove(items + (start + src_n) * sz, items + (start + old_n) * sz, (o->len - start - old_n) * sz);
    memcpy(items + start * sz, src, src_n * sz);
    o->free = o->free + old_n - src_n;
    o->len = o->len - old_n + src_n;
    if (tmp != nullptr) {
        m_free(tmp);
    }
    return ov_const_none;
}

static ov_obj_t array_subscr(ov_obj_t self_in, ov_obj_t index, ov_obj_t value) {
    if (value == OV_OBJ_NULL) {
        return OV_OBJ_NULL;  // element delete is unsupported
    }
    ov_obj_array_t *o = native_array(self_in);
    // The sentinel value means a load; anything else is a store, which a read-only view reports as
    // unsupported.
    if (value != OV_OBJ_SENTINEL && !view_writable(o)) {
        return OV_OBJ_NULL;
    }
    if (ov_obj_is_slice(index)) {
        ov_bound_slice_t b;
        if (!ov_seq_get_fast_slice_indexes(o->len, index, &b)) {
            ov_raise_NotImplementedError(OV_ERROR_TEXT("only slices with step=1 (aka None) are supported"));
        }
        if (value != OV_OBJ_SENTINEL) {
            return array_slice_store(self_in, o, &b, value);
        }
        size_t n = (size_t)(b.stop - b.start);
        if (is_memoryview(self_in)) {
            ov_obj_memoryview_t *mv = OV_OBJ_TO_PTR(self_in);
            // Slicing a view copies no elements and shares the same source. Offsets add up:
            // slicing [3:5] from a view at offset 2 gives offset 5 and length 2. Arrays and
            // bytearrays return an independent copy instead.
            return OV_OBJ_FROM_PTR(memoryview_new((byte)o->typecode, n, o->items, mv->source, o->free + (size_t)b.start));
        }
        size_t sz = elem_size(o);
        ov_obj_array_t *res = array_new(o->base.type, elem_code(o), n);
        memcpy(res->items, (byte *)o->items + (size_t)b.start * sz, n * sz);
        return OV_OBJ_FROM_PTR(res);
    }
    size_t i = ov_get_index(o->base.type, o->len, index, false);
    byte *data = array_data(o);
    if (value == OV_OBJ_SENTINEL) {
        return ov_binary_get_val_array(elem_code(o), data, i);
    }
    ov_binary_set_val_array(elem_code(o), data, i, value);
    return ov_const_none;
}

// ---- Iteration and buffers ---------------------------------------------------------------------------

typedef struct _array_it_t {
    ov_obj_base_t base;
    ov_obj_t array;
    size_t cur;
} array_it_t;

static ov_obj_t array_it_iternext(ov_obj_t self_in) {
    array_it_t *self = OV_OBJ_TO_PTR(self_in);
    ov_obj_array_t *o = native_array(self->array);
    // The length is read again at every step, so elements appended during a loop are visited too,
    // and a loop over a shrinking array ends early.
    if (self->cur < o->len) {
        return ov_binary_get_val_array(elem_code(o), array_data(o), self->cur++);
    }
    return OV_OBJ_STOP_ITERATION;
}

OV_DEFINE_CONST_OBJ_TYPE(ov_type_array_it, OV_QSTR_iterator, OV_TYPE_FLAG_ITER_IS_ITERNEXT,
    iter, array_it_iternext);

static ov_obj_t array_getiter(ov_obj_t self_in, ov_obj_iter_buf_t *iter_buf) {
    // The iterator is built in storage the caller provides, so adding fields to array_it_t must
    // not push it past that size.
    static_assert(sizeof(array_it_t) <= sizeof(ov_obj_iter_buf_t), "iterator fits the caller's buffer");
    array_it_t *o = (array_it_t *)ov_iter_storage(iter_buf);
    o->base.type = &ov_type_array_it;
    // The object is kept rather than a pointer to its elements, which a resize could invalidate
    // between steps.
    o->array = self_in;
    o->cur = 0;
    return OV_OBJ_FROM_PTR(o);
}

// Returns 0 on success and 1 when a write buffer is requested from a read-only view. The pointer
// is good only until the array is resized, so callers must not keep it across an append or extend.
static ov_int_t array_get_buffer(ov_obj_t self_in, ov_buffer_info_t *bufinfo, ov_uint_t flags) {
    ov_obj_array_t *o = native_array(self_in);
    if ((flags & OV_BUFFER_WRITE) && !view_writable(o)) {
        return 1;
    }
    char code = elem_code(o);
    bufinfo->buf = array_data(o);
    bufinfo->len = o->len * elem_size(o);
    // The internal bytearray code is reported as 'B', which is why a view over a bytearray has
    // typecode 'B'.
    bufinfo->typecode = code == OV_BYTEARRAY_TYPECODE ? 'B' : code;
    return 0;
}

// ---- memoryview methods ----------------------------------------------------------------------------------

static ov_obj_t memoryview_cast(ov_obj_t self_in, ov_obj_t typecode_in) {
    ov_obj_memoryview_t *self = OV_OBJ_TO_PTR(self_in);
    size_t l;
    const char *tc = ov_obj_str_get_data(typecode_in, &l);
    if (l != 1 || tc[0] == 'x') {
        ov_raise_ValueError(OV_ERROR_TEXT("bad typecode"));
    }
    size_t new_sz = ov_binary_get_size('@', tc[0], nullptr);
    size_t old_sz = elem_size(&self->arr);
    size_t bytes = self->arr.len * old_sz;
    size_t offset_bytes = self->arr.free * old_sz;
    // The offset must divide as well as the length, because it is stored in elements of the new
    // size. Casting 8 one-byte elements at offset 4 to a four-byte code gives length 2 and offset
    // 1; at offset 2 it raises TypeError.
    if (bytes % new_sz != 0 || offset_bytes % new_sz != 0) {
        ov_raise_TypeError(OV_ERROR_TEXT("memoryview: length is not a multiple of itemsize"));
    }
    // The writable bit is carried over, so a cast cannot make a read-only view writable.
    byte typecode = (byte)(tc[0] | (self->arr.typecode & OV_OBJ_ARRAY_TYPECODE_FLAG_RW));
    return OV_OBJ_FROM_PTR(memoryview_new(typecode, bytes / new_sz, self->arr.items, self->source, offset_bytes / new_sz));
}
static OV_DEFINE_CONST_FUN_OBJ_2(memoryview_cast_obj, memoryview_cast);

// ---- Type records -------------------------------------------------------------------------------------------

static const ov_rom_map_elem_t array_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_append), OV_ROM_PTR(&array_append_obj)},
    {OV_ROM_QSTR(OV_QSTR_extend), OV_ROM_PTR(&array_extend_obj)},
};
static OV_DEFINE_CONST_DICT(array_locals_dict, array_locals_dict_table);

static const ov_rom_map_elem_t bytearray_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_append), OV_ROM_PTR(&array_append_obj)},
    {OV_ROM_QSTR(OV_QSTR_extend), OV_ROM_PTR(&array_extend_obj)},
    {OV_ROM_QSTR(OV_QSTR_hex), OV_ROM_PTR(&ov_bytes_hex_obj)},
    {OV_ROM_QSTR(OV_QSTR_fromhex), OV_ROM_PTR(&ov_bytes_fromhex_obj)},
    {OV_ROM_QSTR(OV_QSTR_decode), OV_ROM_PTR(&ov_bytes_decode_obj)},
    OV_STR_TEXT_METHODS
};
static OV_DEFINE_CONST_DICT(bytearray_locals_dict, bytearray_locals_dict_table);

static const ov_rom_map_elem_t memoryview_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_cast), OV_ROM_PTR(&memoryview_cast_obj)},
    {OV_ROM_QSTR(OV_QSTR_hex), OV_ROM_PTR(&ov_bytes_hex_obj)},
};
static OV_DEFINE_CONST_DICT(memoryview_locals_dict, memoryview_locals_dict_table);

// The three type records share the same handlers, so a change to one of them affects arrays,
// bytearrays and views alike.
OV_DEFINE_CONST_OBJ_TYPE(ov_type_array, OV_QSTR_array, OV_TYPE_FLAG_EQ_CHECKS_OTHER_TYPE,
    make_new, array_make_new,
    print, array_print,
    unary_op, array_unary_op,
    binary_op, array_binary_op,
    subscr, array_subscr,
    iter, array_getiter,
    buffer, array_get_buffer,
    locals_dict, &array_locals_dict);

OV_DEFINE_CONST_OBJ_TYPE(ov_type_bytearray, OV_QSTR_bytearray,
    OV_TYPE_FLAG_EQ_CHECKS_OTHER_TYPE | OV_TYPE_FLAG_SUBSCR_ALLOWS_STACK_SLICE,
    make_new, bytearray_make_new,
    print, array_print,
    unary_op, array_unary_op,
    binary_op, array_binary_op,
    subscr, array_subscr,
    iter, array_getiter,
    buffer, array_get_buffer,
    locals_dict, &bytearray_locals_dict);

// Views use the shared operators but have no append or extend, and the operators that would resize
// check for a view first.
OV_DEFINE_CONST_OBJ_TYPE(ov_type_memoryview, OV_QSTR_memoryview,
    OV_TYPE_FLAG_EQ_CHECKS_OTHER_TYPE | OV_TYPE_FLAG_SUBSCR_ALLOWS_STACK_SLICE,
    make_new, memoryview_make_new,
    binary_op, array_binary_op,
    unary_op, array_unary_op,
    subscr, array_subscr,
    iter, array_getiter,
    buffer, array_get_buffer,
    locals_dict, &memoryview_locals_dict);
