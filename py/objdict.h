// dict helpers beyond py/obj.h: views and slot-order iteration.
#ifndef OV_PY_OBJDICT_H
#define OV_PY_OBJDICT_H

#include "py/obj.h"

typedef enum {
    OV_DICT_VIEW_ITEMS = 0,
    OV_DICT_VIEW_KEYS = 1,
    OV_DICT_VIEW_VALUES = 2,
} ov_dict_view_kind_t;

// The next live entry at or after slot *cur (insertion order for OrderedDict), or null at the
// end; *cur moves past the entry returned. Safe while the dictionary changes.
ov_map_elem_t *ov_dict_iter_next(ov_obj_dict_t *dict, size_t *cur);

#endif
