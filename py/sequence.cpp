// Helpers shared by the sequence types: slicing, comparison, index/count and repetition.
#include "py/objslice.h"

#include "py/objexcept.h"
#include "py/runtime.h"

bool ov_seq_get_fast_slice_indexes(size_t len, ov_obj_t slice, ov_bound_slice_t *indexes) {
    ov_obj_slice_indices(slice, (ov_int_t)len, indexes);
    if (indexes->step > 0) {
        if (indexes->stop < indexes->start) {
            indexes->stop = indexes->start;
        }
    } else {
        // Negative steps walk from start down to stop + 1; an empty range has stop + 1 > start.
        indexes->stop = OV_MIN(indexes->start, indexes->stop) + 1;
    }
    return indexes->step == 1;
}

ov_obj_t ov_seq_extract_slice(const ov_obj_t *seq, const ov_bound_slice_t *indexes) {
    ov_int_t start = indexes->start;
    ov_int_t stop = indexes->stop;
    ov_int_t step = indexes->step;
    ov_obj_t res = ov_obj_new_list(0, nullptr);
    if (step < 0) {
        // For negative steps stop is the lowest index taken (ov_seq_get_fast_slice_indexes).
        for (ov_int_t i = start; i >= stop; i += step) {
            ov_obj_list_append(res, seq[i]);
        }
    } else {
        for (ov_int_t i = start; i < stop; i += step) {
            ov_obj_list_append(res, seq[i]);
        }
    }
    return res;
}

// LESS and LESS_EQUAL are computed as MORE and MORE_EQUAL with the operands swapped.
// Returns false for operators a sequence comparison does not answer.
static bool normalise_cmp_op(ov_binary_op_t *op, bool *swap) {
    *swap = *op == OV_BINARY_OP_LESS || *op == OV_BINARY_OP_LESS_EQUAL;
    if (*op == OV_BINARY_OP_LESS) {
        *op = OV_BINARY_OP_MORE;
    } else if (*op == OV_BINARY_OP_LESS_EQUAL) {
        *op = OV_BINARY_OP_MORE_EQUAL;
    }
    return *op == OV_BINARY_OP_EQUAL || *op == OV_BINARY_OP_MORE || *op == OV_BINARY_OP_MORE_EQUAL;
}

// Result for two sequences with an equal common prefix.
static bool cmp_lengths(ov_binary_op_t op, size_t len1, size_t len2) {
    if (op == OV_BINARY_OP_EQUAL) {
        return len1 == len2;
    }
    if (op == OV_BINARY_OP_MORE) {
        return len1 > len2;
    }
    return len1 >= len2;  // MORE_EQUAL
}

// The comparison walk shared by items and bytes: differ(i) tells whether the pair at i is
// unequal, decide(i) gives the answer of the (normalised) operator for that pair.
template <typename T, typename Differ, typename Decide>
static bool seq_cmp(ov_binary_op_t op, const T *a, size_t alen, const T *b, size_t blen, Differ differ, Decide decide) {
    if (op == OV_BINARY_OP_EQUAL && alen != blen) {
        return false;
    }
    bool swap;
    if (!normalise_cmp_op(&op, &swap)) {
        return false;
    }
    if (swap) {
        const T *t = a;
        a = b;
        b = t;
        size_t tl = alen;
        alen = blen;
        blen = tl;
    }
    size_t n = OV_MIN(alen, blen);
    for (size_t i = 0; i < n; i++) {
        if (differ(a[i], b[i])) {
            // The first differing pair decides; EQUAL is then false.
            return op != OV_BINARY_OP_EQUAL && decide(op, a[i], b[i]);
        }
    }
    return cmp_lengths(op, alen, blen);
}

bool ov_seq_cmp_bytes(ov_binary_op_t op, const byte *data1, size_t len1, const byte *data2, size_t len2) {
    return seq_cmp(op, data1, len1, data2, len2, [](byte x, byte y) { return x != y; },
        [](ov_binary_op_t, byte x, byte y) { return x > y; });
}

bool ov_seq_cmp_objs(ov_binary_op_t op, const ov_obj_t *items1, size_t len1, const ov_obj_t *items2, size_t len2) {
    return seq_cmp(op, items1, len1, items2, len2, [](ov_obj_t x, ov_obj_t y) { return !ov_obj_equal(x, y); },
        [](ov_binary_op_t cmp, ov_obj_t x, ov_obj_t y) {
            // MORE_EQUAL on an unequal pair is MORE.
            ov_binary_op_t item_op = cmp == OV_BINARY_OP_MORE_EQUAL ? OV_BINARY_OP_MORE : cmp;
            return ov_binary_op(item_op, x, y) == ov_const_true;
        });
}

ov_obj_t ov_seq_index_obj(const ov_obj_t *items, size_t len, size_t n_args, const ov_obj_t *args) {
    const ov_obj_type_t *type = ov_obj_get_type(args[0]);
    ov_obj_t value = args[1];
    size_t start = 0;
    size_t stop = len;
    if (n_args >= 3) {
        start = ov_get_index(type, len, args[2], true);
        if (n_args >= 4) {
            stop = ov_get_index(type, len, args[3], true);
        }
    }
    for (size_t i = start; i < stop; i++) {
        if (ov_obj_equal(items[i], value)) {
            return OV_OBJ_NEW_SMALL_INT(i);
        }
    }
    ov_raise_ValueError(OV_ERROR_TEXT("object not in sequence"));
}

ov_obj_t ov_seq_count_obj(const ov_obj_t *items, size_t len, ov_obj_t value) {
    size_t n = 0;
    for (size_t i = 0; i < len; i++) {
        if (ov_obj_equal(items[i], value)) {
            n++;
        }
    }
    return OV_OBJ_NEW_SMALL_INT(n);
}

size_t ov_seq_multiply_len(size_t item_sz, size_t len, ov_int_t times) {
    if (times <= 0) {
        return 0;
    }
    size_t bytes;
    if (__builtin_mul_overflow(item_sz, len, &bytes) || __builtin_mul_overflow(bytes, (size_t)times, &bytes)) {
        ov_raise_msg(&ov_type_OverflowError, OV_ERROR_TEXT("small int overflow"));
    }
    return bytes;
}

void ov_seq_multiply(const void *items, size_t item_sz, size_t len, size_t times, void *dest) {
    size_t n = item_sz * len;
    byte *d = (byte *)dest;
    for (size_t i = 0; i < times; i++) {
        memcpy(d, items, n);
        d += n;
    }
}
