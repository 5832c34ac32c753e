// list helpers beyond py/obj.h: sorting, and the extended print sink that JSON printing of
// containers reads its separators from.
#ifndef OV_PY_OBJLIST_H
#define OV_PY_OBJLIST_H

#include "py/obj.h"

// Print sink used with PRINT_JSON: containers write item_separator between entries and
// key_separator between a dict key and its value.
typedef struct _ov_print_ext_t {
    ov_print_t base;
    const char *item_separator;
    const char *key_separator;
} ov_print_ext_t;

static inline const char *ov_print_item_separator(const ov_print_t *print, ov_print_kind_t kind) {
    return kind == PRINT_JSON ? ((const ov_print_ext_t *)print)->item_separator : ", ";
}
static inline const char *ov_print_key_separator(const ov_print_t *print, ov_print_kind_t kind) {
    return kind == PRINT_JSON ? ((const ov_print_ext_t *)print)->key_separator : ": ";
}

// Sorts [head, tail] in place; key_fn may be null; less_result is True (ascending) or False.
void ov_quicksort(ov_obj_t *head, ov_obj_t *tail, ov_obj_t key_fn, ov_obj_t less_result);

#endif
