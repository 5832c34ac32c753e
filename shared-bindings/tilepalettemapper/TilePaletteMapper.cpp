// tilepalettemapper.TilePaletteMapper: construction, the read-only properties and per-tile
// mapping access by linear index or (x, y).
#include "py/runtime.h"
#include "shared-bindings/displayio/ColorConverter.h"
#include "shared-bindings/displayio/Palette.h"
#include "shared-bindings/displayio/TileGrid.h"
#include "shared-bindings/tilepalettemapper/TilePaletteMapper.h"

// Exposes a per-tile colour mapping to Python: each tile holds a list of output values, one for
// each input colour. The constructor fixes the pixel shader and the number of input colours, and
// the native object supplies width and height. Subscription is the central path: it turns an index
// into tile coordinates, then reads a whole mapping as a tuple or checks and stores a new one.
// Iteration reuses that same read path for one tile after another.
static ov_obj_t tilepalettemapper_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw,
    const ov_obj_t *all_args) {
    (void)type;
    enum { ARG_pixel_shader, ARG_input_color_count };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_pixel_shader, OV_ARG_OBJ | OV_ARG_REQUIRED, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_input_color_count, OV_ARG_INT | OV_ARG_REQUIRED, {.u_int = 0}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all_kw_array(n_args, n_kw, all_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    ov_obj_t pixel_shader = args[ARG_pixel_shader].u_obj;
    // Later code tells just these two shader types apart when it picks the largest mapping value,
    // so others are refused at construction.
    if (!ov_obj_is_type(pixel_shader, &displayio_palette_type) && !ov_obj_is_type(pixel_shader, &displayio_colorconverter_type)) {
        ov_raise_TypeError_varg(OV_ERROR_TEXT("unsupported %q type"), OV_QSTR_pixel_shader);
    }
    // The count is stored in 16 bits, so the range check must come before the cast; 65536 would
    // otherwise turn into 0.
    ov_int_t count = ov_arg_validate_int_range(args[ARG_input_color_count].u_int, 0, 0xFFFF, OV_QSTR_input_color_count);
    tilepalettemapper_tilepalettemapper_t *self =
        ov_obj_malloc(tilepalettemapper_tilepalettemapper_t, &tilepalettemapper_tilepalettemapper_type);
    common_hal_tilepalettemapper_tilepalettemapper_construct(self, pixel_shader, (uint16_t)count);
    return OV_OBJ_FROM_PTR(self);
}

// Converts the generic object handle to the native struct. It makes no type check, so it is meant
// for objects already known to be mappers.
static tilepalettemapper_tilepalettemapper_t *native_mapper(ov_obj_t self_in) {
    return (tilepalettemapper_tilepalettemapper_t *)OV_OBJ_TO_PTR(self_in);
}

static ov_obj_t tilepalettemapper_obj_get_width(ov_obj_t self_in) {
    return OV_OBJ_NEW_SMALL_INT(common_hal_tilepalettemapper_tilepalettemapper_get_width(native_mapper(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(tilepalettemapper_get_width_obj, tilepalettemapper_obj_get_width);
static OV_PROPERTY_GETTER(tilepalettemapper_width_obj, (ov_rom_obj_t)&tilepalettemapper_get_width_obj);

static ov_obj_t tilepalettemapper_obj_get_height(ov_obj_t self_in) {
    return OV_OBJ_NEW_SMALL_INT(common_hal_tilepalettemapper_tilepalettemapper_get_height(native_mapper(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(tilepalettemapper_get_height_obj, tilepalettemapper_obj_get_height);
static OV_PROPERTY_GETTER(tilepalettemapper_height_obj, (ov_rom_obj_t)&tilepalettemapper_get_height_obj);

static ov_obj_t tilepalettemapper_obj_get_pixel_shader(ov_obj_t self_in) {
    return common_hal_tilepalettemapper_tilepalettemapper_get_pixel_shader(native_mapper(self_in));
}
static OV_DEFINE_CONST_FUN_OBJ_1(tilepalettemapper_get_pixel_shader_obj, tilepalettemapper_obj_get_pixel_shader);
static OV_PROPERTY_GETTER(tilepalettemapper_pixel_shader_obj, (ov_rom_obj_t)&tilepalettemapper_get_pixel_shader_obj);

static ov_obj_t tilepalettemapper_obj_get_tilegrid(ov_obj_t self_in) {
    return common_hal_tilepalettemapper_tilepalettemapper_get_tilegrid(native_mapper(self_in));
}
static OV_DEFINE_CONST_FUN_OBJ_1(tilepalettemapper_get_tilegrid_obj, tilepalettemapper_obj_get_tilegrid);
static OV_PROPERTY_GETTER(tilepalettemapper_tilegrid_obj, (ov_rom_obj_t)&tilepalettemapper_get_tilegrid_obj);

// Serves three operations, told apart by value: null is a delete, the sentinel is a read, and
// anything else is a mapping to store. A null result tells the runtime that the operation is not
// supported.
static ov_obj_t tilepalettemapper_subscr(ov_obj_t self_in, ov_obj_t index, ov_obj_t value) {
    tilepalettemapper_tilepalettemapper_t *self = native_mapper(self_in);
    if (value == OV_OBJ_NULL || value == ov_const_none) {
        return OV_OBJ_NULL;  // neither deletion nor None is supported
    }
    uint16_t x, y;
    // Accepts either index form and writes the tile position to x and y. Both reads and writes
    // depend on it, so they address tiles in the same way.
    displayio_tile_index(index, common_hal_tilepalettemapper_tilepalettemapper_get_width(self),
        common_hal_tilepalettemapper_tilepalettemapper_get_height(self), &x, &y);
    uint16_t count = common_hal_tilepalettemapper_tilepalettemapper_get_input_color_count(self);
    if (value == OV_OBJ_SENTINEL) {
        // The tuple is created with empty slots and filled in place, which avoids a temporary
        // array. It has one item for each input colour, so a count of 0 gives an empty tuple.
        ov_obj_t tuple = ov_obj_new_tuple(count, nullptr);
        ov_obj_t *items;
        size_t len;
        ov_obj_tuple_get(tuple, &len, &items);
        for (uint16_t j = 0; j < count; j++) {
            items[j] = ov_obj_new_int_from_uint(
                common_hal_tilepalettemapper_tilepalettemapper_get_mapping(self, x, y, j));
        }
        return tuple;
    }
    size_t len;
    ov_obj_t *items;
    ov_obj_get_array(value, &len, &items);
    // A mapping may be shorter than the input colour count, even empty, but not longer. Checking
    // this first also bounds the size of the local array below.
    ov_arg_validate_int_range((ov_int_t)len, 0, count, OV_QSTR_mapping_length);
    ov_obj_t shader = common_hal_tilepalettemapper_tilepalettemapper_get_pixel_shader(self);
    // A ColorConverter takes 24-bit colour values. For a Palette the value is an entry index, so a
    // palette of 4 colours allows 0 to 3.
    ov_int_t max = 0xFFFFFF;
    if (ov_obj_is_type(shader, &displayio_palette_type)) {
        max = (ov_int_t)common_hal_displayio_palette_get_len((displayio_palette_t *)OV_OBJ_TO_PTR(shader)) - 1;
    }
    // Every value is checked before any is stored.
    uint32_t values[len > 0 ? len : 1];
    // An error in any item raises from inside this loop, which leaves the tile's old mapping
    // untouched.
    for (size_t j = 0; j < len; j++) {
        ov_int_t v = ov_arg_validate_type_int(items[j], OV_QSTR_mapping_value);
        values[j] = (uint32_t)ov_arg_validate_int_range(v, 0, max, OV_QSTR_mapping_value);
    }
    common_hal_tilepalettemapper_tilepalettemapper_set_mapping(self, x, y, len, values);
    // A non-null result marks the store as handled; the value itself carries no information.
    return ov_const_none;
}

// Iteration visits the tiles in index order and ends at the first index the subscription
// refuses, which is the tile count (0 before binding).
typedef struct {
    ov_obj_base_t base;
    // The polymorphic iterator type calls the function stored here, so this field has to come
    // directly after base.
    ov_iternext_fun_t iternext;
    // Keeps a reference to the mapper being iterated, through which each step reads.
    ov_obj_t mapper;
    // Linear index of the next tile to return.
    size_t cur;
} tilepalettemapper_it_t;
// The iterator is built inside memory supplied by the caller, so a struct that outgrows that
// buffer must fail at compile time and not overwrite what lies behind it.
static_assert(sizeof(tilepalettemapper_it_t) <= sizeof(ov_obj_iter_buf_t), "fits the caller's iteration buffer");

static ov_obj_t tilepalettemapper_it_iternext(ov_obj_t self_in) {
    tilepalettemapper_it_t *it = (tilepalettemapper_it_t *)OV_OBJ_TO_PTR(self_in);
    tilepalettemapper_tilepalettemapper_t *self = native_mapper(it->mapper);
    // The tile count is worked out again at each step, so a change of size during iteration is
    // noticed. The cast widens the product before it is compared with cur.
    size_t tiles = (size_t)common_hal_tilepalettemapper_tilepalettemapper_get_width(self)
                   * common_hal_tilepalettemapper_tilepalettemapper_get_height(self);
    if (it->cur >= tiles) {
        return OV_OBJ_STOP_ITERATION;
    }
    // The index advances after its value is taken. With a 2 x 2 grid the steps read tiles 0 to 3,
    // and the fifth call stops above.
    return tilepalettemapper_subscr(it->mapper, OV_OBJ_NEW_SMALL_INT(it->cur++), OV_OBJ_SENTINEL);
}

// Starts a fresh pass at tile 0 without a heap allocation. The iterator lives in iter_buf and is
// valid only as long as that buffer is.
static ov_obj_t tilepalettemapper_getiter(ov_obj_t self_in, ov_obj_iter_buf_t *iter_buf) {
    tilepalettemapper_it_t *it = (tilepalettemapper_it_t *)iter_buf;
    it->base.type = &ov_type_polymorph_iter;
    it->iternext = tilepalettemapper_it_iternext;
    it->mapper = self_in;
    it->cur = 0;
    return OV_OBJ_FROM_PTR(it);
}

static const ov_rom_map_elem_t tilepalettemapper_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_width), OV_ROM_PTR(&tilepalettemapper_width_obj)},
    {OV_ROM_QSTR(OV_QSTR_height), OV_ROM_PTR(&tilepalettemapper_height_obj)},
    {OV_ROM_QSTR(OV_QSTR_pixel_shader), OV_ROM_PTR(&tilepalettemapper_pixel_shader_obj)},
    {OV_ROM_QSTR(OV_QSTR_tilegrid), OV_ROM_PTR(&tilepalettemapper_tilegrid_obj)},
};
static OV_DEFINE_CONST_DICT(tilepalettemapper_locals_dict, tilepalettemapper_locals_dict_table);

// The first flag makes the four properties work as properties. The second says that the iter slot
// holds a function that creates an iterator, which matches tilepalettemapper_getiter and its
// iter_buf parameter.
OV_DEFINE_CONST_OBJ_TYPE(tilepalettemapper_tilepalettemapper_type, OV_QSTR_TilePaletteMapper,
    OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS | OV_TYPE_FLAG_ITER_IS_GETITER,
    make_new, tilepalettemapper_make_new,
    subscr, tilepalettemapper_subscr,
    iter, tilepalettemapper_getiter,
    locals_dict, &tilepalettemapper_locals_dict);
