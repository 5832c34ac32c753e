// The bitmapfilter module: argument checking, the fixed-point forms of the user's factors and
// tables, and the four weight types (named tuples) that mix() accepts.
#include <math.h>
#include <string.h>

#include "py/objstr.h"
#include "py/ovprint.h"
#include "py/runtime.h"
#include "shared-bindings/bitmapfilter/__init__.h"
#include "shared-bindings/displayio/Bitmap.h"
#include "shared-bindings/displayio/Palette.h"
#include "shared-bindings/displayio/__init__.h"

// Checks Python arguments and turns factors, functions and palettes into the integer tables that
// the common_hal_bitmapfilter functions work with. The usual path is to parse, validate the bitmap
// and mask, convert the parameter, run the filter and return the caller's own bitmap object.
// Filters with a single parameter share parse_filter_args, while morph and blend parse their own
// lists. User functions are called only while a table is built, before the filter starts. The four
// weight types share one set of handlers, which consult weights_kinds to tell them apart.
extern const ov_obj_module_t ov_module_bitmapfilter;

// ---- weight types ---------------------------------------------------------------------------
// Tuples whose items are also reachable by field name, as collections.namedtuple makes them,
// but as read-only records so that the module table can list them.

extern const ov_obj_type_t bitmapfilter_channel_scale_type;
extern const ov_obj_type_t bitmapfilter_channel_scale_offset_type;
extern const ov_obj_type_t bitmapfilter_channel_mixer_type;
extern const ov_obj_type_t bitmapfilter_channel_mixer_offset_type;

// The order of a field list is also the order of the positional arguments, of the tuple items and
// of the printed form, and it must match the slot list of the same kind.
static const qstr scale_fields[] = {OV_QSTR_r, OV_QSTR_g, OV_QSTR_b};
static const qstr scale_offset_fields[] = {OV_QSTR_r, OV_QSTR_g, OV_QSTR_b, OV_QSTR_r_add, OV_QSTR_g_add,
    OV_QSTR_b_add};
static const qstr mixer_fields[] = {OV_QSTR_rr, OV_QSTR_rg, OV_QSTR_rb, OV_QSTR_gr, OV_QSTR_gg, OV_QSTR_gb,
    OV_QSTR_br, OV_QSTR_bg, OV_QSTR_bb};
// Here each offset follows the three factors of its row, so the fourth positional argument is
// r_add. In the scale-and-offset list the offsets come after all the factors.
static const qstr mixer_offset_fields[] = {OV_QSTR_rr, OV_QSTR_rg, OV_QSTR_rb, OV_QSTR_r_add, OV_QSTR_gr,
    OV_QSTR_gg, OV_QSTR_gb, OV_QSTR_g_add, OV_QSTR_br, OV_QSTR_bg, OV_QSTR_bb, OV_QSTR_b_add};

// Where each field goes in the 12-entry matrix (rows R, G, B of: from r, from g, from b, offset).
static const uint8_t scale_slots[] = {0, 5, 10};
// A slot is row * 4 + column. For example g is row 1, column 1, which gives 5, and g_add is row 1,
// column 3, which gives 7.
static const uint8_t scale_offset_slots[] = {0, 5, 10, 3, 7, 11};
static const uint8_t mixer_slots[] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
static const uint8_t mixer_offset_slots[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

// One row per weight type. fields and slots are parallel arrays with n_fields entries each;
// nothing else records their length, so the three have to change together.
typedef struct {
    const ov_obj_type_t *type;
    const qstr *fields;
    const uint8_t *slots;
    uint8_t n_fields;
} weights_kind_t;

// The type objects are defined further down because their handlers need this table, and the table
// needs their addresses. The extern declarations above break that circle.
static const weights_kind_t weights_kinds[] = {
    {&bitmapfilter_channel_scale_type, scale_fields, scale_slots, 3},
    {&bitmapfilter_channel_scale_offset_type, scale_offset_fields, scale_offset_slots, 6},
    {&bitmapfilter_channel_mixer_type, mixer_fields, mixer_slots, 9},
    {&bitmapfilter_channel_mixer_offset_type, mixer_offset_fields, mixer_offset_slots, 12},
};

// Compares type pointers and returns null for a type not in the table. mix() turns null into an
// error, but the constructor, printer and attribute handler use the result unchecked, so they must
// be reached through one of the listed types.
static const weights_kind_t *kind_of(const ov_obj_type_t *type) {
    for (const weights_kind_t &k : weights_kinds) {
        if (k.type == type) {
            return &k;
        }
    }
    return nullptr;
}

// Builds any of the four weight types. Positional values come first in args, followed by name and
// value pairs: for ChannelScale(1, g=2, b=3), n_args is 1, n_kw is 2, the names are at args[1] and
// args[3] and the values at args[2] and args[4].
static ov_obj_t weights_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    const weights_kind_t *kind = kind_of(type);
    size_t n = kind->n_fields;
    // The total has to equal the field count. Since unknown and repeated names raise below, an
    // exact total also means that no item is left null at the end.
    if (n_args + n_kw != n) {
        ov_raise_TypeError_varg(OV_ERROR_TEXT("function takes %d positional arguments but %d were given"), (int)n,
            (int)(n_args + n_kw));
    }
    ov_obj_t t = ov_obj_new_tuple(n, nullptr);
    ov_obj_tuple_t *tuple = (ov_obj_tuple_t *)OV_OBJ_TO_PTR(t);
    for (size_t i = 0; i < n; i++) {
        // Null marks an item as not yet set, which the keyword loop relies on to notice
        // duplicates.
        tuple->items[i] = i < n_args ? args[i] : OV_OBJ_NULL;
    }
    for (size_t i = 0; i < n_kw; i++) {
        qstr name = ov_obj_str_get_qstr(args[n_args + 2 * i]);
        size_t pos = 0;
        while (pos < n && kind->fields[pos] != name) {
            pos++;
        }
        if (pos == n) {
            ov_raise_TypeError_varg(OV_ERROR_TEXT("unexpected keyword argument '%q'"), name);
        }
        // ChannelScale(1, r=2, g=3) has the right total of 3 but fails here, as r was already
        // filled by position.
        if (tuple->items[pos] != OV_OBJ_NULL) {
            ov_raise_TypeError_varg(OV_ERROR_TEXT("function got multiple values for argument '%q'"), name);
        }
        tuple->items[pos] = args[n_args + 2 * i + 1];
    }
    // The object is created as a plain tuple and becomes a weight type only now, once it is
    // complete. The items are not checked for being numbers; mix() finds that out when it converts
    // them.
    tuple->base.type = type;
    return t;
}

// Prints in constructor form, for example ChannelScale(r=1, g=2, b=3).
static void weights_print(const ov_print_t *print, ov_obj_t self_in, ov_print_kind_t kind) {
    (void)kind;
    const weights_kind_t *k = kind_of(ov_obj_get_type(self_in));
    ov_obj_tuple_t *t = (ov_obj_tuple_t *)OV_OBJ_TO_PTR(self_in);
    ov_printf(print, "%q(", (qstr)ov_obj_get_type(self_in)->name);
    for (size_t i = 0; i < t->len; i++) {
        ov_printf(print, i ? ", %q=" : "%q=", k->fields[i]);
        ov_obj_print_helper(print, t->items[i], PRINT_REPR);
    }
    ov_print_str(print, ")");
}

static void weights_attr(ov_obj_t self_in, qstr attr, ov_obj_t *dest) {
    // A load arrives with dest[0] null. Anything else is a store or delete, and both are refused
    // to keep the record read-only.
    if (dest[0] != OV_OBJ_NULL) {
        ov_raise_AttributeError(OV_ERROR_TEXT("can't set attribute"));
    }
    const weights_kind_t *k = kind_of(ov_obj_get_type(self_in));
    for (size_t i = 0; i < k->n_fields; i++) {
        if (k->fields[i] == attr) {
            dest[0] = ((ov_obj_tuple_t *)OV_OBJ_TO_PTR(self_in))->items[i];
            return;
        }
    }
    // The name is no field, so the sentinel asks the runtime to go on with its normal lookup.
    dest[1] = OV_OBJ_SENTINEL;  // the tuple methods
}

// Operators, indexing and iteration come from the tuple type, which works because the objects have
// a tuple's layout. The flag lets a comparison with another type, such as a plain tuple, reach the
// tuple code.
#define WEIGHTS_TYPE(name, qname)                                                               \
    OV_DEFINE_CONST_OBJ_TYPE(name, qname, OV_TYPE_FLAG_EQ_CHECKS_OTHER_TYPE, make_new, weights_make_new, \
        print, weights_print, unary_op, ov_obj_tuple_unary_op, binary_op, ov_obj_tuple_binary_op,          \
        attr, weights_attr, subscr, ov_obj_tuple_subscr, iter, ov_obj_tuple_getiter, parent, &ov_type_tuple)

WEIGHTS_TYPE(bitmapfilter_channel_scale_type, OV_QSTR_ChannelScale);
WEIGHTS_TYPE(bitmapfilter_channel_scale_offset_type, OV_QSTR_ChannelScaleOffset);
WEIGHTS_TYPE(bitmapfilter_channel_mixer_type, OV_QSTR_ChannelMixer);
WEIGHTS_TYPE(bitmapfilter_channel_mixer_offset_type, OV_QSTR_ChannelMixerOffset);

// ---- shared argument checks -----------------------------------------------------------------

// Round half away from zero, limited to what an int32 holds.
static int32_t round_to_int32(ov_float_t f) {
    // 2147483520 is the largest 32-bit float below 2^31, and converting a float beyond the int32
    // range would be undefined. The test is negated because every comparison with NaN is false,
    // which brings NaN into this branch, where it becomes 0.
    if (!(f > -2147483520.0f)) {  // also NaN
        return f != f ? 0 : INT32_MIN;
    }
    if (f >= 2147483520.0f) {
        return INT32_MAX;
    }
    // Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    return (int32_t)lroundf(f);
}

static displayio_bitmap_t *bitmap_arg(ov_obj_t obj, qstr name) {
    displayio_bitmap_t *b = (displayio_bitmap_t *)OV_OBJ_TO_PTR(ov_arg_validate_type(obj, &displayio_bitmap_type, name));
    // The type must be confirmed before the state is read, since the cast means nothing for
    // another object.
    if (common_hal_displayio_bitmap_deinited(b)) {
        displayio_raise_deinited_error();
    }
    return b;
}

// A bitmap the filters write: 16 bits per value and writable.
static displayio_bitmap_t *target_arg(ov_obj_t obj, qstr name) {
    displayio_bitmap_t *b = bitmap_arg(obj, name);
    // This applies to bitmaps that get written. A mask goes through bitmap_arg alone, so its depth
    // and writability are not tested here.
    if (b->bits_per_value != 16) {
        ov_raise_ValueError(OV_ERROR_TEXT("unsupported bitmap depth"));
    }
    if (b->read_only) {
        ov_raise_RuntimeError(OV_ERROR_TEXT("Read-only"));
    }
    return b;
}

static displayio_bitmap_t *mask_arg(ov_obj_t obj) {
    return obj == ov_const_none ? nullptr : bitmap_arg(obj, OV_QSTR_mask);
}

// The filters of the form (bitmap, parameter, mask=None): the bitmap to change, its one
// parameter (null when optional and not given) and the mask (null for None).
typedef struct {
    // The original object is kept beside the C pointer because the filters return it to the
    // caller.
    ov_obj_t bitmap_obj;
    displayio_bitmap_t *bitmap;
    ov_obj_t param;
    displayio_bitmap_t *mask;
} filter_args_t;

static void parse_filter_args(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args, qstr param,
    bool required, filter_args_t *out) {
    // This table cannot be static like the others, because the parameter's name and whether it is
    // required differ from call to call.
    const ov_arg_t allowed_args[] = {
        {OV_QSTR_bitmap, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {(uint16_t)param, (uint16_t)((required ? OV_ARG_REQUIRED : 0) | OV_ARG_OBJ), {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_mask, OV_ARG_OBJ, {.u_obj = ov_const_none}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all(n_args, pos_args, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    out->bitmap_obj = args[0].u_obj;
    out->bitmap = target_arg(args[0].u_obj, OV_QSTR_bitmap);
    // Null means that an optional parameter was left out. An explicit None arrives as the None
    // object and is not treated as missing.
    out->param = args[1].u_obj;
    out->mask = mask_arg(args[2].u_obj);
}

// ---- morph ----------------------------------------------------------------------------------

static ov_obj_t bitmapfilter_morph(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    // These indices must follow the order of allowed_args.
    enum { ARG_bitmap, ARG_weights, ARG_mul, ARG_add, ARG_threshold, ARG_offset, ARG_invert, ARG_mask };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_bitmap, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_weights, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_mul, OV_ARG_OBJ, {.u_obj = ov_const_none}},
        {OV_QSTR_add, OV_ARG_OBJ, {.u_obj = OV_OBJ_NEW_SMALL_INT(0)}},
        {OV_QSTR_threshold, OV_ARG_BOOL, {.u_bool = false}},
        {OV_QSTR_offset, OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_invert, OV_ARG_BOOL, {.u_bool = false}},
        {OV_QSTR_mask, OV_ARG_OBJ, {.u_obj = ov_const_none}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all(n_args, pos_args, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    displayio_bitmap_t *bitmap = target_arg(args[ARG_bitmap].u_obj, OV_QSTR_bitmap);
    displayio_bitmap_t *mask = mask_arg(args[ARG_mask].u_obj);

    ov_obj_t weights = args[ARG_weights].u_obj;
    // An object without a length counts as 0 elements and so gets the same error as an empty
    // sequence.
    ov_obj_t len_obj = ov_obj_len_maybe(weights);
    ov_int_t n = len_obj == OV_OBJ_NULL ? 0 : ov_obj_get_int(len_obj);
    // The floating-point root is only an estimate; the two loops correct it to the exact integer
    // root, rounded down. With n = 10 the side is 3, and 9 != 10 rejects the sequence.
    ov_int_t side = (ov_int_t)sqrt((double)n);
    while (side * side > n) {
        side--;
    }
    while ((side + 1) * (side + 1) <= n) {
        side++;
    }
    // An even side has no centre element, so 16 weights are refused although 16 is a square. A
    // single weight is accepted, with side 1.
    if (n == 0 || side * side != n || side % 2 == 0) {
        ov_raise_ValueError(OV_ERROR_TEXT("weights must be a sequence with an odd square number of elements (usually 9 or 25)"));
    }
    // The number of elements on either side of the centre: 1 for 9 weights, 2 for 25.
    int k = (int)(side / 2);
    int32_t *kernel = m_new(int32_t, n);
    int64_t sum = 0;
    for (ov_int_t i = 0; i < n; i++) {
        ov_obj_t item = ov_obj_subscr(weights, OV_OBJ_NEW_SMALL_INT(i), OV_OBJ_SENTINEL);
        // Weights go through Python's int(), so a float is cut toward zero: 1.9 becomes 1 and -1.9
        // becomes -1.
        ov_int_t wv = ov_obj_get_int(ov_call_function_1(OV_OBJ_FROM_PTR(&ov_type_int), item));
        kernel[i] = (int32_t)wv;
        // Adds the value as stored, so the default mul fits the kernel that is really used; 64
        // bits leave room for many large weights.
        sum += kernel[i];
    }
    ov_float_t mul;
    if (args[ARG_mul].u_obj == ov_const_none) {
        // By default the result is normalised by the sum: nine weights of 1 give 1/9. A kernel
        // whose weights cancel out uses 1, which avoids dividing by zero.
        mul = sum == 0 ? 1.0f : 1.0f / (ov_float_t)sum;
    } else {
        mul = ov_obj_get_float(args[ARG_mul].u_obj);
    }
    ov_float_t add = ov_obj_get_float(args[ARG_add].u_obj);
    // mul becomes 16.16 fixed point, so 1/9 turns into 7282.
    int32_t m = round_to_int32(mul * 65536.0f);
    // 4128768 is 63 * 65536, so add is a fraction of 63 in the same fixed point: 0.5 gives
    // 2064384, which is 31.5.
    int32_t a = round_to_int32(add * 4128768.0f);
    // Only the low 8 bits of offset are passed on, so -1 arrives as 255 and 300 as 44.
    common_hal_bitmapfilter_morph(bitmap, mask, kernel, k, m, a, args[ARG_threshold].u_bool,
        (int)(args[ARG_offset].u_int & 0xFF), args[ARG_invert].u_bool);
    m_del(int32_t, kernel, n);
    return args[ARG_bitmap].u_obj;
}
static OV_DEFINE_CONST_FUN_OBJ_KW(bitmapfilter_morph_obj, 0, bitmapfilter_morph);

// ---- mix ------------------------------------------------------------------------------------

static ov_obj_t bitmapfilter_mix(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    filter_args_t a;
    parse_filter_args(n_args, pos_args, kw_args, OV_QSTR_weights, true, &a);
    ov_obj_t weights = a.param;
    const weights_kind_t *kind = kind_of(ov_obj_get_type(weights));
    if (kind == nullptr) {
        ov_raise_ValueError_varg(OV_ERROR_TEXT("weights must be an object of type %q, %q, %q, or %q, not %q "),
            (qstr)OV_QSTR_ChannelScale, (qstr)OV_QSTR_ChannelScaleOffset, (qstr)OV_QSTR_ChannelMixer,
            (qstr)OV_QSTR_ChannelMixerOffset, ov_obj_get_type_qstr(weights));
    }
    // The fixed-point scale of each entry: 16.16, with the 6-bit green channel's factors and
    // the offsets (given as fractions of full scale) adjusted to the channel widths.
    static const int32_t scales[12] = {
        65536, 32768, 65536, 2031585,
        131072, 65536, 131072, 4128705,
        65536, 32768, 65536, 2031585,
    };
    // Slots that the given type has no field for stay 0. ChannelScale sets only slots 0, 5 and 10,
    // so no channel feeds another and nothing is added.
    int32_t matrix[12] = {0};
    ov_obj_tuple_t *t = (ov_obj_tuple_t *)OV_OBJ_TO_PTR(weights);
    for (size_t i = 0; i < kind->n_fields; i++) {
        uint8_t slot = kind->slots[i];
        // The factor is scaled for its slot. Green runs to 63 and red to 31, so rg = 1 gives
        // 32768, a half, and gr = 1 gives 131072, a two. An offset r_add = 1 gives 2031585, which
        // is 31 * 65535, just under 31 in 16.16.
        matrix[slot] = round_to_int32((ov_float_t)scales[slot] * ov_obj_get_float(t->items[i]));
    }
    common_hal_bitmapfilter_mix(a.bitmap, a.mask, matrix);
    return a.bitmap_obj;
}
static OV_DEFINE_CONST_FUN_OBJ_KW(bitmapfilter_mix_obj, 0, bitmapfilter_mix);

// ---- solarize -------------------------------------------------------------------------------

static ov_obj_t bitmapfilter_solarize(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    filter_args_t a;
    parse_filter_args(n_args, pos_args, kw_args, OV_QSTR_threshold, false, &a);
    // Left out, the threshold is 0.5 and is passed on as 128; 0.25 gives 64 and 1.0 gives 256.
    // Values outside 0 to 1 are not limited here.
    ov_float_t threshold = a.param == OV_OBJ_NULL ? 0.5f : ov_obj_get_float(a.param);
    common_hal_bitmapfilter_solarize(a.bitmap, a.mask, round_to_int32(threshold * 256.0f));
    return a.bitmap_obj;
}
static OV_DEFINE_CONST_FUN_OBJ_KW(bitmapfilter_solarize_obj, 0, bitmapfilter_solarize);

// ---- false_color ----------------------------------------------------------------------------

static ov_obj_t bitmapfilter_false_color(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    filter_args_t a;
    parse_filter_args(n_args, pos_args, kw_args, OV_QSTR_palette, true, &a);
    displayio_palette_t *palette = (displayio_palette_t *)OV_OBJ_TO_PTR(
        ov_arg_validate_type(a.param, &displayio_palette_type, OV_QSTR_palette));
    // Exactly 256 entries are required because the loop below reads each index from 0 to 255.
    ov_arg_validate_length(common_hal_displayio_palette_get_len(palette), 256, OV_QSTR_palette);
    uint16_t colors[256];
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = common_hal_displayio_palette_get_color(palette, i);
        // Packs 0xRRGGBB into 5, 6 and 5 bits by dropping the low bits of each channel. For
        // 0xFF8040 the parts are 0xF800, 0x0400 and 0x0008, together 0xFC08.
        colors[i] = (uint16_t)(((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F));
    }
    common_hal_bitmapfilter_false_color(a.bitmap, a.mask, colors);
    return a.bitmap_obj;
}
static OV_DEFINE_CONST_FUN_OBJ_KW(bitmapfilter_false_color_obj, 0, bitmapfilter_false_color);

// ---- lookup ---------------------------------------------------------------------------------

// table[i] = round(top * f(i / top)), limited to 0..top so that a result stays in its channel.
static void fill_channel(int8_t *table, int top, ov_obj_t f) {
    // The end is included, so f is called top + 1 times, with inputs from 0.0 to 1.0, and the
    // table needs that many entries.
    for (int i = 0; i <= top; i++) {
        ov_float_t in = (ov_float_t)i / (ov_float_t)top;
        ov_float_t out = ov_obj_get_float(ov_call_function_1(f, ov_obj_new_float(in)));
        int32_t v = round_to_int32((ov_float_t)top * out);
        // With top 31, an f that returns 1 - x maps entry 10 to 21, and a result of 1.5 is cut
        // from 47 to 31. A top of at most 127 is needed for the int8_t.
        table[i] = (int8_t)(v < 0 ? 0 : v > top ? top : v);
    }
}

static ov_obj_t bitmapfilter_lookup(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    filter_args_t a;
    parse_filter_args(n_args, pos_args, kw_args, OV_QSTR_lookup, true, &a);
    ov_obj_t fr, fg, fb;
    ov_obj_t lookup = a.param;
    // Only a tuple is split into one function per channel. Any other object, a list included, is
    // taken as a single function and fails when called if it is not callable.
    if (ov_obj_is_type(lookup, &ov_type_tuple)) {
        size_t len;
        ov_obj_t *items;
        ov_obj_get_array(lookup, &len, &items);
        ov_arg_validate_length(len, 3, OV_QSTR_lookup);
        fr = items[0];
        fg = items[1];
        fb = items[2];
    } else {
        fr = fg = fb = lookup;
    }
    bitmapfilter_lookup_table_t table;
    fill_channel(table.r, 31, fr);
    fill_channel(table.g, 63, fg);
    // Red and blue both have 32 levels, so the same function gives the same table. Copying saves
    // 32 Python calls: a single function is called 96 times, not 128.
    if (fb == fr) {
        memcpy(table.b, table.r, sizeof(table.b));
    } else {
        fill_channel(table.b, 31, fb);
    }
    common_hal_bitmapfilter_lookup(a.bitmap, a.mask, &table);
    return a.bitmap_obj;
}
static OV_DEFINE_CONST_FUN_OBJ_KW(bitmapfilter_lookup_obj, 0, bitmapfilter_lookup);

// ---- blend_precompute and blend -------------------------------------------------------------

static void precompute(ov_obj_t lookup, uint8_t *table) {
    const ov_float_t step = 1.0f / 63.0f;
    // Calls the function for all 64 * 64 pairs, 4096 Python calls. The first argument selects the
    // row, so the pair (2, 3) lands at 2 * 64 + 3 = 131.
    for (int i = 0; i < 64; i++) {
        for (int j = 0; j < 64; j++) {
            ov_obj_t r = ov_call_function_2(lookup, ov_obj_new_float((ov_float_t)i * step),
                ov_obj_new_float((ov_float_t)j * step));
            ov_float_t c = ov_obj_get_float(r);
            uint8_t v;
            // Limiting comes before rounding, so each entry lies in 0..63; 0.5 gives 31.5, stored
            // as 32. NaN fails both tests and becomes 0 in round_to_int32.
            if (c < 0.0f) {
                v = 0;
            } else if (c > 1.0f) {
                v = 63;
            } else {
                v = (uint8_t)round_to_int32(63.0f * c);
            }
            table[i * 64 + j] = v;
        }
    }
}

static ov_obj_t bitmapfilter_blend_precompute(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    enum { ARG_lookup, ARG_table };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_lookup, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_table, OV_ARG_OBJ, {.u_obj = ov_const_none}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all(n_args, pos_args, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    ov_obj_t table = args[ARG_table].u_obj;
    // Without a table a new bytearray is made. A table passed in is filled in place and returned,
    // so one buffer can serve repeated calls.
    if (table == ov_const_none) {
        table = ov_obj_new_bytearray_of_zeros(BITMAPFILTER_BLEND_TABLE_SIZE);
    }
    ov_buffer_info_t bufinfo;
    // The length is read only after the buffer request succeeds. It must match exactly, as
    // precompute writes the whole table without a bound of its own.
    if (!ov_get_buffer(table, &bufinfo, OV_BUFFER_WRITE) || bufinfo.len != BITMAPFILTER_BLEND_TABLE_SIZE) {
        ov_raise_TypeError_varg(OV_ERROR_TEXT("%q must be of type %q or %q, not %q"), (qstr)OV_QSTR_table,
            (qstr)OV_QSTR_NoneType, (qstr)OV_QSTR_WritableBuffer, ov_obj_get_type_qstr(table));
    }
    precompute(args[ARG_lookup].u_obj, (uint8_t *)bufinfo.buf);
    return table;
}
static OV_DEFINE_CONST_FUN_OBJ_KW(bitmapfilter_blend_precompute_obj, 0, bitmapfilter_blend_precompute);

static ov_obj_t bitmapfilter_blend(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    enum { ARG_dest, ARG_src1, ARG_src2, ARG_lookup, ARG_mask };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_dest, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_src1, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_src2, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_lookup, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_mask, OV_ARG_OBJ, {.u_obj = ov_const_none}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all(n_args, pos_args, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    displayio_bitmap_t *dest = bitmap_arg(args[ARG_dest].u_obj, OV_QSTR_dest);
    displayio_bitmap_t *src1 = bitmap_arg(args[ARG_src1].u_obj, OV_QSTR_src1);
    displayio_bitmap_t *src2 = bitmap_arg(args[ARG_src2].u_obj, OV_QSTR_src2);
    displayio_bitmap_t *mask = mask_arg(args[ARG_mask].u_obj);
    // Both sources must equal dest in width, height and depth. The mask takes no part in this
    // comparison.
    if (src1->width != dest->width || src2->width != dest->width || src1->height != dest->height
        || src2->height != dest->height || src1->bits_per_value != dest->bits_per_value
        || src2->bits_per_value != dest->bits_per_value) {
        ov_raise_ValueError(OV_ERROR_TEXT("bitmap size and depth must match"));
    }
    // Called for its checks alone: dest must be writable and 16 bits deep. As the sources already
    // match its depth, this settles theirs too.
    target_arg(args[ARG_dest].u_obj, OV_QSTR_dest);

    ov_obj_t lookup = args[ARG_lookup].u_obj;
    const uint8_t *table;
    ov_buffer_info_t bufinfo;
    // A function is turned into a temporary table on each call, at 4096 Python calls a time.
    // Passing the result of blend_precompute avoids that cost when blending repeatedly.
    if (ov_obj_is_callable(lookup)) {
        uint8_t *t = m_new(uint8_t, BITMAPFILTER_BLEND_TABLE_SIZE);
        precompute(lookup, t);
        table = t;
    } else if (ov_get_buffer(lookup, &bufinfo, OV_BUFFER_READ) && bufinfo.len == BITMAPFILTER_BLEND_TABLE_SIZE) {
        // A ready table is used where it lies, without a copy; read access is enough, so bytes
        // will do.
        table = (const uint8_t *)bufinfo.buf;
    } else {
        ov_raise_TypeError_varg(OV_ERROR_TEXT("%q must be of type %q or %q, not %q"), (qstr)OV_QSTR_lookup,
            (qstr)OV_QSTR_callable, (qstr)OV_QSTR_ReadableBuffer, ov_obj_get_type_qstr(lookup));
    }
    common_hal_bitmapfilter_blend(dest, src1, src2, mask, table);
    return args[ARG_dest].u_obj;
}
static OV_DEFINE_CONST_FUN_OBJ_KW(bitmapfilter_blend_obj, 0, bitmapfilter_blend);

static const ov_rom_map_elem_t bitmapfilter_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_bitmapfilter)},
    {OV_ROM_QSTR(OV_QSTR_morph), OV_ROM_PTR(&bitmapfilter_morph_obj)},
    {OV_ROM_QSTR(OV_QSTR_mix), OV_ROM_PTR(&bitmapfilter_mix_obj)},
    {OV_ROM_QSTR(OV_QSTR_solarize), OV_ROM_PTR(&bitmapfilter_solarize_obj)},
    {OV_ROM_QSTR(OV_QSTR_false_color), OV_ROM_PTR(&bitmapfilter_false_color_obj)},
    {OV_ROM_QSTR(OV_QSTR_lookup), OV_ROM_PTR(&bitmapfilter_lookup_obj)},
    {OV_ROM_QSTR(OV_QSTR_blend_precompute), OV_ROM_PTR(&bitmapfilter_blend_precompute_obj)},
    {OV_ROM_QSTR(OV_QSTR_blend), OV_ROM_PTR(&bitmapfilter_blend_obj)},
    {OV_ROM_QSTR(OV_QSTR_ChannelScale), OV_ROM_PTR(&bitmapfilter_channel_scale_type)},
    {OV_ROM_QSTR(OV_QSTR_ChannelScaleOffset), OV_ROM_PTR(&bitmapfilter_channel_scale_offset_type)},
    {OV_ROM_QSTR(OV_QSTR_ChannelMixer), OV_ROM_PTR(&bitmapfilter_channel_mixer_type)},
    {OV_ROM_QSTR(OV_QSTR_ChannelMixerOffset), OV_ROM_PTR(&bitmapfilter_channel_mixer_offset_type)},
};
static OV_DEFINE_CONST_DICT(bitmapfilter_module_globals, bitmapfilter_module_globals_table);

// The dictionary is constant; the cast drops const only to fit the type of the module's field.
const ov_obj_module_t ov_module_bitmapfilter = {{&ov_type_module}, (ov_obj_dict_t *)&bitmapfilter_module_globals};
