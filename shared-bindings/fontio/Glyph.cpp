// fontio.Glyph: a constant named-tuple type.
#include "shared-bindings/fontio/Glyph.h"

// Builds a glyph as a plain eight-item tuple and then swaps its type pointer, so these field names
// must stay in item order.
OV_DEFINE_CONST_NAMEDTUPLE_TYPE(fontio_glyph_type, OV_QSTR_Glyph, 8, OV_QSTR_bitmap, OV_QSTR_tile_index,
    OV_QSTR_width, OV_QSTR_height, OV_QSTR_dx, OV_QSTR_dy, OV_QSTR_shift_x, OV_QSTR_shift_y);

ov_obj_t fontio_glyph_new(const ov_obj_t *items) {
    ov_obj_t t = ov_obj_new_tuple(8, items);
    ((ov_obj_tuple_t *)OV_OBJ_TO_PTR(t))->base.type = (const ov_obj_type_t *)&fontio_glyph_type;
    return t;
}
