// Slice objects and the sequence helpers shared by list, tuple, str, bytes and arrays.
#ifndef OV_PY_OBJSLICE_H
#define OV_PY_OBJSLICE_H

#include "py/obj.h"

typedef struct _ov_obj_slice_t {
    ov_obj_base_t base;
    ov_obj_t start;
    ov_obj_t stop;
    ov_obj_t step;
} ov_obj_slice_t;

static inline bool ov_obj_is_slice(ov_obj_t o) {
    return ov_obj_is_type(o, &ov_type_slice);
}

// Resolves a slice against len; makes an empty slice safe for copying and reports whether
// the step is 1.
bool ov_seq_get_fast_slice_indexes(size_t len, ov_obj_t slice, ov_bound_slice_t *indexes);
// A new list of the items selected by a resolved slice (any step).
ov_obj_t ov_seq_extract_slice(const ov_obj_t *seq, const ov_bound_slice_t *indexes);
// Sequence comparison for the ordering and equality operators (other ops give false).
bool ov_seq_cmp_objs(ov_binary_op_t op, const ov_obj_t *items1, size_t len1, const ov_obj_t *items2, size_t len2);
bool ov_seq_cmp_bytes(ov_binary_op_t op, const byte *data1, size_t len1, const byte *data2, size_t len2);
// index(value[, start[, end]]) and count(value) over an item array; args[0] is self.
ov_obj_t ov_seq_index_obj(const ov_obj_t *items, size_t len, size_t n_args, const ov_obj_t *args);
ov_obj_t ov_seq_count_obj(const ov_obj_t *items, size_t len, ov_obj_t value);
// Byte size of len items of item_sz repeated times (negative: 0); OverflowError past 32 bits.
size_t ov_seq_multiply_len(size_t item_sz, size_t len, ov_int_t times);
// Storage for a small iterator: the caller's buffer, or a new heap block of the same size.
static inline void *ov_iter_storage(ov_obj_iter_buf_t *iter_buf) {
    return iter_buf != nullptr ? (void *)iter_buf : m_malloc(sizeof(ov_obj_iter_buf_t));
}

// Fills dest with times copies of the len items of item_sz at items.
void ov_seq_multiply(const void *items, size_t item_sz, size_t len, size_t times, void *dest);

#endif
