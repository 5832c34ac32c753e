// The list type: a growable item array with slicing, sorting and the list methods.
#include "py/objlist.h"

#include "py/objexcept.h"
#include "py/objslice.h"
#include "py/ovprint.h"
#include "py/runtime.h"

// Stores a contiguous array of object slots with a length and a capacity, and builds the list
// operators, subscripts, iterator and methods on it. Receivers are resolved through native_list,
// so an instance of a list subclass works on the list inside it. ov_obj_list_append grows by
// doubling and list_reserve to the size asked for, while list_pop_at can halve the capacity again.
// Slots from len up to alloc are kept null, so code that shortens a list has to null what it
// drops. A resize can move the array, so a saved items pointer must be reread after any call that
// may resize.
#define LIST_MIN_ALLOC (4)

// Takes the exact type as a shortcut and otherwise looks for the native list inside a subclass
// instance. Anything else raises TypeError, so callers use the result without a null check;
// list_operand is the variant that reports a mismatch instead.
static ov_obj_list_t *native_list(ov_obj_t self_in) {
    if (ov_obj_is_type(self_in, &ov_type_list)) {
        return OV_OBJ_TO_PTR(self_in);
    }
    ov_obj_t native = ov_obj_cast_to_native_base(self_in, OV_OBJ_FROM_PTR(&ov_type_list));
    if (native == OV_OBJ_NULL) {
        ov_raise_TypeError(nullptr);
    }
    return OV_OBJ_TO_PTR(native);
}

// The list behind an operand: a list, or the native list of an instance of a list subclass;
// null for anything else.
static ov_obj_list_t *list_operand(ov_obj_t o) {
    ov_obj_t native = ov_obj_cast_to_native_base(o, OV_OBJ_FROM_PTR(&ov_type_list));
    return native == OV_OBJ_NULL ? nullptr : (ov_obj_list_t *)OV_OBJ_TO_PTR(native);
}

static void list_init(ov_obj_list_t *o, size_t n) {
    // Guards the byte count below: a larger n would wrap in the multiplication and yield an array
    // shorter than len claims.
    if (n > SIZE_MAX / sizeof(ov_obj_t)) {
        ov_raise_MemoryError();
    }
    // At least four slots are allocated even for an empty list, so the doubling in
    // ov_obj_list_append does not start from a capacity of zero.
    o->alloc = n < LIST_MIN_ALLOC ? LIST_MIN_ALLOC : n;
    o->len = n;
    o->items = m_new(ov_obj_t, o->alloc);
    // Unused slots stay null so the collector sees no stale pointers.
    memset(o->items, 0, o->alloc * sizeof(ov_obj_t));
}

// The result already has len n while its slots are null, so the caller must fill all n before the
// list reaches other code.
static ov_obj_list_t *list_new(size_t n) {
    ov_obj_list_t *o = ov_obj_malloc(ov_obj_list_t, &ov_type_list);
    list_init(o, n);
    return o;
}

// With items null, the list comes back with n null slots for the caller to fill; otherwise the n
// references are copied and the source array stays separate.
ov_obj_t ov_obj_new_list(size_t n, const ov_obj_t *items) {
    ov_obj_list_t *o = list_new(n);
    if (items != nullptr) {
        memcpy(o->items, items, n * sizeof(ov_obj_t));
    }
    return OV_OBJ_FROM_PTR(o);
}

// Hands out the live array, not a copy. The pointer goes stale once the list is resized, and
// writes through it change the list.
void ov_obj_list_get(ov_obj_t self_in, size_t *len, ov_obj_t **items) {
    ov_obj_list_t *self = native_list(self_in);
    *len = self->len;
    *items = self->items;
}

void ov_obj_list_set_len(ov_obj_t self_in, size_t len) {
    // Only shrinks (the caller has filled the items it keeps).
    ov_obj_list_t *self = native_list(self_in);
    if (len < self->len) {
        // Nulls the dropped slots while the old length is still known, which keeps their objects
        // from being held by the unused part of the array.
        memset(self->items + len, 0, (self->len - len) * sizeof(ov_obj_t));
    }
    self->len = len;
}

void ov_obj_list_store(ov_obj_t self_in, ov_obj_t index, ov_obj_t value) {
    ov_obj_list_t *self = native_list(self_in);
    // The index is resolved against len, not alloc, so a store cannot reach the spare slots or
    // extend the list.
    size_t i = ov_get_index(&ov_type_list, self->len, index, false);
    self->items[i] = value;
}

ov_obj_t ov_obj_list_append(ov_obj_t self_in, ov_obj_t arg) {
    ov_obj_list_t *self = native_list(self_in);
    // Doubles only when full: with four slots, the fifth append moves to eight. The old capacity
    // is needed both for the reallocation and to find the new slots to null, so alloc is updated
    // last.
    if (self->len >= self->alloc) {
        size_t new_alloc = self->alloc * 2;
        self->items = m_renew(ov_obj_t, self->items, self->alloc, new_alloc);
        memset(self->items + self->alloc, 0, (new_alloc - self->alloc) * sizeof(ov_obj_t));
        self->alloc = new_alloc;
    }
    self->items[self->len++] = arg;
    return ov_const_none;
}

// Grows the capacity to at least n slots (exactly n when growing).
static void list_reserve(ov_obj_list_t *self, size_t n) {
    // Rejects a count whose size in bytes would wrap around, before anything in the list has
    // changed.
    if (n > SIZE_MAX / sizeof(ov_obj_t)) {
        ov_raise_MemoryError();
    }
    if (n > self->alloc) {
        self->items = m_renew(ov_obj_t, self->items, self->alloc, n);
        memset(self->items + self->alloc, 0, (n - self->alloc) * sizeof(ov_obj_t));
        self->alloc = n;
    }
}

static ov_obj_t list_extend(ov_obj_t self_in, ov_obj_t arg_in) {
    ov_obj_list_t *self = native_list(self_in);
    // An exact list is copied in one block; every other argument, including an instance of a list
    // subclass, goes through the iterator protocol item by item.
    if (ov_obj_is_type(arg_in, &ov_type_list)) {
        ov_obj_list_t *arg = OV_OBJ_TO_PTR(arg_in);
        // The length is saved before self->len changes. When arg is self, arg->items is also read
        // only after the reserve, so it refers to the moved array: [1, 2] extended by itself
        // copies two items behind the first two.
        size_t n = arg->len;  // arg may be self
        if (self->len + n > self->alloc) {
            // Four spare slots are added when growth is needed. With len 4, alloc 4 and three new
            // items, the capacity becomes 11 and len becomes 7, so a few later appends need no
            // reallocation.
            list_reserve(self, self->len + n + 4);
        }
        memcpy(self->items + self->len, arg->items, n * sizeof(ov_obj_t));
        self->len += n;
    } else {
        ov_obj_iter_buf_t iter_buf;
        ov_obj_t iter = ov_getiter(arg_in, &iter_buf);
        ov_obj_t item;
        while ((item = ov_iternext(iter)) != OV_OBJ_STOP_ITERATION) {
            // Items are appended as they arrive, so if the iterator raises midway, those already
            // taken stay in the list.
            ov_obj_list_append(self_in, item);
        }
    }
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(list_extend_obj, list_extend);

// The type argument is ignored and a plain list is built. An optional single argument is consumed
// by list_extend, so list(x) on a list gives a new array holding the same item references.
static ov_obj_t list_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    (void)type;
    ov_arg_check_num(n_args, n_kw, 0, 1, false);
    ov_obj_t list = OV_OBJ_FROM_PTR(list_new(0));
    if (n_args == 1) {
        list_extend(list, args[0]);
    }
    return list;
}

static void list_print(const ov_print_t *print, ov_obj_t self_in, ov_print_kind_t kind) {
    ov_obj_list_t *self = native_list(self_in);
    // Any kind other than JSON becomes REPR, so items print in their repr form even when the list
    // itself is printed as plain text.
    if (!(kind == PRINT_JSON || kind == PRINT_REPR)) {
        kind = PRINT_REPR;
    }
    ov_print_str(print, "[");
    for (size_t i = 0; i < self->len; i++) {
        if (i > 0) {
            // For PRINT_JSON the separator is read by casting print to ov_print_ext_t, so a JSON
            // caller must pass that extended sink.
            ov_print_str(print, ov_print_item_separator(print, kind));
        }
        ov_obj_print_helper(print, self->items[i], kind);
    }
    ov_print_str(print, "]");
}

static ov_obj_t list_unary_op(ov_unary_op_t op, ov_obj_t self_in) {
    ov_obj_list_t *self = native_list(self_in);
    switch (op) {
        case OV_UNARY_OP_BOOL:
            return ov_obj_new_bool(self->len != 0);
        case OV_UNARY_OP_LEN:
            return OV_OBJ_NEW_SMALL_INT(self->len);
        default:
            // A null result tells the caller that the operator is not supported here;
            // list_binary_op uses the same convention.
            return OV_OBJ_NULL;
    }
}

static ov_obj_t list_binary_op(ov_binary_op_t op, ov_obj_t lhs_in, ov_obj_t rhs_in) {
    ov_obj_list_t *lhs = native_list(lhs_in);
    switch (op) {
        case OV_BINARY_OP_ADD: {
            // Addition accepts only lists and list subclass instances, and the result is a new
            // plain list. In-place addition below goes through list_extend and so takes any
            // iterable.
            ov_obj_list_t *rhs = list_operand(rhs_in);
            if (rhs == nullptr) {
                return OV_OBJ_NULL;
            }
            ov_obj_list_t *s = list_new(lhs->len + rhs->len);
            memcpy(s->items, lhs->items, lhs->len * sizeof(ov_obj_t));
            memcpy(s->items + lhs->len, rhs->items, rhs->len * sizeof(ov_obj_t));
            return OV_OBJ_FROM_PTR(s);
        }
        case OV_BINARY_OP_INPLACE_ADD:
            list_extend(lhs_in, rhs_in);
            return lhs_in;
        case OV_BINARY_OP_MULTIPLY:
        case OV_BINARY_OP_REVERSE_MULTIPLY: {
            ov_int_t n;
            if (!ov_obj_get_int_maybe(rhs_in, &n)) {
                return OV_OBJ_NULL;
            }
            // The helper works in bytes, so its result is divided back into items: with 8-byte
            // slots, three items times two give 48 bytes, hence a count of 6.
            size_t bytes = ov_seq_multiply_len(sizeof(ov_obj_t), lhs->len, n);
            size_t count = bytes / sizeof(ov_obj_t);
            ov_obj_list_t *s = list_new(count);
            if (count != 0) {
                ov_seq_multiply(lhs->items, sizeof(ov_obj_t), lhs->len, (size_t)n, s->items);
            }
            return OV_OBJ_FROM_PTR(s);
        }
        case OV_BINARY_OP_INPLACE_MULTIPLY: {
            // In place: every name for the list sees the repeated items.
            ov_int_t n;
            if (!ov_obj_get_int_maybe(rhs_in, &n)) {
                return OV_OBJ_NULL;
            }
            // The original length is saved because it is the block size for the copies. Three
            // items times three give a count of 9, and the loop copies the first three to
            // positions 3 and 6.
            size_t len = lhs->len;
            size_t count = ov_seq_multiply_len(sizeof(ov_obj_t), len, n) / sizeof(ov_obj_t);
            list_reserve(lhs, count);
            for (size_t done = len; done < count; done += len) {
                memcpy(lhs->items + done, lhs->items, len * sizeof(ov_obj_t));
            }
            // Only a repeat that empties the list gets here; the old items are nulled before len
            // drops to zero.
            if (count < len) {
                memset(lhs->items + count, 0, (len - count) * sizeof(ov_obj_t));
            }
            lhs->len = count;
            return lhs_in;
        }
        case OV_BINARY_OP_EQUAL:
        case OV_BINARY_OP_LESS:
        case OV_BINARY_OP_LESS_EQUAL:
        case OV_BINARY_OP_MORE:
        case OV_BINARY_OP_MORE_EQUAL: {
            ov_obj_list_t *rhs = list_operand(rhs_in);
            if (rhs == nullptr) {
                // Equality with a non-list is simply false, while an ordering comparison is left
                // unsupported.
                if (op == OV_BINARY_OP_EQUAL) {
                    return ov_const_false;
                }
                return OV_OBJ_NULL;
            }
            return ov_obj_new_bool(ov_seq_cmp_objs(op, lhs->items, lhs->len, rhs->items, rhs->len));
        }
        default:
            return OV_OBJ_NULL;
    }
}

// Needs i < len, which callers establish first. It returns the removed item, so pop can hand it on
// while deletion ignores it.
static ov_obj_t list_pop_at(ov_obj_list_t *self, size_t i) {
    ov_obj_t ret = self->items[i];
    // The length drops first, so len - i is the number of items behind the gap. Removing index 1
    // of five sets len to 4, moves three items down and nulls slot 4.
    self->len--;
    memmove(self->items + i, self->items + i + 1, (self->len - i) * sizeof(ov_obj_t));
    self->items[self->len] = OV_OBJ_NULL;
    // Halves the array once less than half is in use: with 16 slots, dropping from 8 items to 7
    // shrinks it to 8 slots. The remaining items still fit, and arrays of four slots or fewer are
    // left alone.
    if (self->alloc > LIST_MIN_ALLOC && 2 * self->len < self->alloc) {
        self->items = m_renew(ov_obj_t, self->items, self->alloc, self->alloc / 2);
        self->alloc /= 2;
    }
    return ret;
}

static ov_obj_t list_pop(size_t n_args, const ov_obj_t *args) {
    ov_obj_list_t *self = native_list(args[0]);
    // An empty list is caught first to give it its own error message rather than the index error
    // for a bad position.
    if (self->len == 0) {
        ov_raise_IndexError_varg(OV_ERROR_TEXT("pop from empty %q"), OV_QSTR_list);
    }
    // Without an argument the index is -1, which resolves to the last item.
    size_t i = ov_get_index(&ov_type_list, self->len, n_args == 1 ? OV_OBJ_NEW_SMALL_INT(-1) : args[1], false);
    return list_pop_at(self, i);
}
static OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(list_pop_obj, 1, 2, list_pop);

// Replaces items [start, stop) by n items (the list is shifted and resized in place).
static void list_replace_range(ov_obj_list_t *self, size_t start, size_t stop, size_t n, const ov_obj_t *items) {
    // Requires start <= stop <= len, since the subtraction is unsigned. Replacing [1, 4) of six
    // items by one gives old_n 3 and new_len 4: items 4 and 5 move to 2 and 3, and slots 4 and 5
    // are nulled.
    size_t old_n = stop - start;
    size_t new_len = self->len - old_n + n;
    if (new_len > self->alloc) {
        list_reserve(self, new_len);
    }
    // The tail moves before the new items are written, otherwise a longer replacement would
    // overwrite it. memmove is needed because the two ranges may overlap.
    if (n != old_n && stop != self->len) {
        memmove(self->items + start + n, self->items + stop, (self->len - stop) * sizeof(ov_obj_t));
    }
    if (n != 0) {
        memcpy(self->items + start, items, n * sizeof(ov_obj_t));
    }
    if (new_len < self->len) {
        memset(self->items + new_len, 0, (self->len - new_len) * sizeof(ov_obj_t));
    }
    self->len = new_len;
}

// One entry point serves three operations, chosen by value: the sentinel reads, null deletes, and
// any other object is stored.
static ov_obj_t list_subscr(ov_obj_t self_in, ov_obj_t index, ov_obj_t value) {
    ov_obj_list_t *self = native_list(self_in);
    if (ov_obj_is_slice(index)) {
        ov_bound_slice_t b;
        bool step1 = ov_seq_get_fast_slice_indexes(self->len, index, &b);
        if (value == OV_OBJ_SENTINEL) {
            if (step1) {
                return ov_obj_new_list((size_t)(b.stop - b.start), self->items + b.start);
            }
            return ov_seq_extract_slice(self->items, &b);
        }
        // Slices with another step can be read but not assigned or deleted.
        if (!step1) {
            ov_raise_NotImplementedError(nullptr);
        }
        // Deletion leaves n at 0 and items null, so the range is replaced by nothing.
        size_t n = 0;
        ov_obj_t *items = nullptr;
        if (value != OV_OBJ_NULL) {
            if (!ov_obj_is_type(value, &ov_type_list) && !ov_obj_is_type(value, &ov_type_tuple)) {
                ov_raise_TypeError(OV_ERROR_TEXT("can only assign a list or tuple to a slice"));
            }
            ov_obj_get_array(value, &n, &items);
            if (value == self_in) {
                // Assigning a list to a slice of itself: copy the items first.
                value = ov_obj_new_list(n, items);
                // The pointer must be taken again from the copy; the earlier one refers to the
                // array that is about to be shifted or reallocated.
                ov_obj_get_array(value, &n, &items);
            }
        }
        list_replace_range(self, (size_t)b.start, (size_t)b.stop, n, items);
        return ov_const_none;
    }
    if (value == OV_OBJ_SENTINEL) {
        size_t i = ov_get_index(&ov_type_list, self->len, index, false);
        return self->items[i];
    }
    if (value == OV_OBJ_NULL) {
        size_t i = ov_get_index(&ov_type_list, self->len, index, false);
        list_pop_at(self, i);
        return ov_const_none;
    }
    ov_obj_list_store(self_in, index, value);
    return ov_const_none;
}

// Iterator over a list, reading the live list by index.
typedef struct _list_it_t {
    ov_obj_base_t base;
    // Holds the list object rather than its item array, so a reallocation during iteration does no
    // harm and the reference keeps the list alive.
    ov_obj_t list;
    size_t cur;
} list_it_t;

static ov_obj_t list_it_iternext(ov_obj_t self_in) {
    list_it_t *self = OV_OBJ_TO_PTR(self_in);
    ov_obj_list_t *list = native_list(self->list);
    // The length is checked afresh on each step, so items appended during a loop are visited too.
    // Removing an earlier item shifts the rest down, and the step after that skips one.
    if (self->cur < list->len) {
        return list->items[self->cur++];
    }
    return OV_OBJ_STOP_ITERATION;
}

OV_DEFINE_CONST_OBJ_TYPE(ov_type_list_it, OV_QSTR_iterator, OV_TYPE_FLAG_ITER_IS_ITERNEXT,
    iter, list_it_iternext);

static ov_obj_t list_getiter(ov_obj_t self_in, ov_obj_iter_buf_t *iter_buf) {
    static_assert(sizeof(list_it_t) <= sizeof(ov_obj_iter_buf_t), "iterator fits the caller's buffer");
    list_it_t *o = (list_it_t *)ov_iter_storage(iter_buf);
    o->base.type = &ov_type_list_it;
    o->list = self_in;
    o->cur = 0;
    return OV_OBJ_FROM_PTR(o);
}

// ---- Methods ---------------------------------------------------------------------------------

static ov_obj_t list_append(ov_obj_t self_in, ov_obj_t arg) {
    return ov_obj_list_append(self_in, arg);
}
static OV_DEFINE_CONST_FUN_OBJ_2(list_append_obj, list_append);

static ov_obj_t list_clear(ov_obj_t self_in) {
    ov_obj_list_t *self = native_list(self_in);
    // Dropping len first is enough to discard the items logically; the array is then resized to
    // the minimum and nulled as a whole, since the kept slots still hold old references.
    self->len = 0;
    self->items = m_renew(ov_obj_t, self->items, self->alloc, LIST_MIN_ALLOC);
    self->alloc = LIST_MIN_ALLOC;
    memset(self->items, 0, LIST_MIN_ALLOC * sizeof(ov_obj_t));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(list_clear_obj, list_clear);

static ov_obj_t list_copy(ov_obj_t self_in) {
    ov_obj_list_t *self = native_list(self_in);
    return ov_obj_new_list(self->len, self->items);
}
static OV_DEFINE_CONST_FUN_OBJ_1(list_copy_obj, list_copy);

static ov_obj_t list_count(ov_obj_t self_in, ov_obj_t value) {
    ov_obj_list_t *self = native_list(self_in);
    return ov_seq_count_obj(self->items, self->len, value);
}
static OV_DEFINE_CONST_FUN_OBJ_2(list_count_obj, list_count);

static ov_obj_t list_index(size_t n_args, const ov_obj_t *args) {
    ov_obj_list_t *self = native_list(args[0]);
    return ov_seq_index_obj(self->items, self->len, n_args, args);
}
static OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(list_index_obj, 2, 4, list_index);

static ov_obj_t list_insert(ov_obj_t self_in, ov_obj_t idx, ov_obj_t obj) {
    ov_obj_list_t *self = native_list(self_in);
    ov_int_t index = ov_obj_get_int(idx);
    ov_int_t len = (ov_int_t)self->len;
    // A negative index counts from the end, and what is still out of range is clamped rather than
    // rejected. In a list of three, -1 becomes 2, -10 becomes 0 and 10 becomes 3.
    if (index < 0) {
        index += len;
    }
    if (index < 0) {
        index = 0;
    }
    if (index > len) {
        index = len;
    }
    // Appending a placeholder makes room and may move the array, so self->items is read again
    // afterwards. len still holds the old length, so exactly the items from index onward shift up,
    // over the placeholder.
    ov_obj_list_append(self_in, ov_const_none);
    memmove(self->items + index + 1, self->items + index, (size_t)(len - index) * sizeof(ov_obj_t));
    self->items[index] = obj;
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_3(list_insert_obj, list_insert);

ov_obj_t ov_obj_list_remove(ov_obj_t self_in, ov_obj_t value) {
    ov_obj_list_t *self = native_list(self_in);
    ov_obj_t args[2] = {self_in, value};
    // The search helper expects the argument layout of the index method, with the list first and
    // the value second. Its result is a small int that serves directly as the position to remove.
    ov_obj_t index = ov_seq_index_obj(self->items, self->len, 2, args);
    list_pop_at(self, (size_t)OV_OBJ_SMALL_INT_VALUE(index));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(list_remove_obj, ov_obj_list_remove);

static ov_obj_t list_reverse(ov_obj_t self_in) {
    ov_obj_list_t *self = native_list(self_in);
    // j is one past the right-hand item, which avoids unsigned underflow on an empty list. With
    // three items only 0 and 2 are swapped, as the next test is 2 < 2.
    for (size_t i = 0, j = self->len; i + 1 < j; i++, j--) {
        ov_obj_t t = self->items[i];
        self->items[i] = self->items[j - 1];
        self->items[j - 1] = t;
    }
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(list_reverse_obj, list_reverse);

// key(x) or x itself.
static ov_obj_t sort_key(ov_obj_t key_fn, ov_obj_t x) {
    return key_fn == OV_OBJ_NULL ? x : ov_call_function_1(key_fn, x);
}

// Passing False as less_result turns the test into "a < b is false", which reverses the order
// without a second comparison operator.
static bool sort_less(ov_obj_t a, ov_obj_t b, ov_obj_t less_result) {
    return ov_binary_op(OV_BINARY_OP_LESS, a, b) == less_result;
}

// Quicksort over [head, tail] with the last item as pivot; recursion goes into the smaller
// side so the native stack stays logarithmic. Not stable; key is called per comparison.
void ov_quicksort(ov_obj_t *head, ov_obj_t *tail, ov_obj_t key_fn, ov_obj_t less_result) {
    OV_STACK_CHECK();
    while (head < tail) {
        // Both scans step before they test, so h starts one before the range and t starts on the
        // pivot itself.
        ov_obj_t *h = head - 1;
        ov_obj_t *t = tail;
        ov_obj_t v = sort_key(key_fn, *tail);
        // For [3, 1, 2] the pivot is 2: h stops at 3 and t at 1, they swap to [1, 3, 2], then h
        // stops at index 1 and meets t. The final swap with the tail gives [1, 2, 3]. The h < t
        // tests keep both scans inside the range.
        for (;;) {
            do {
                ++h;
            } while (h < t && sort_less(sort_key(key_fn, *h), v, less_result));
            do {
                --t;
            } while (h < t && sort_less(v, sort_key(key_fn, *t), less_result));
            if (h >= t) {
                break;
            }
            ov_obj_t x = *h;
            *h = *t;
            *t = x;
        }
        ov_obj_t x = *h;
        *h = *tail;
        *tail = x;
        // h is the pivot's final place.
        if (h - head < tail - h) {
            ov_quicksort(head, h - 1, key_fn, less_result);
            head = h + 1;
        } else {
            ov_quicksort(h + 1, tail, key_fn, less_result);
            tail = h - 1;
        }
    }
}

ov_obj_t ov_obj_list_sort(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    static const ov_arg_t allowed[] = {
        {OV_QSTR_key, OV_ARG_OBJ | OV_ARG_KW_ONLY, {.u_rom_obj = OV_ROM_NONE}},
        {OV_QSTR_reverse, OV_ARG_BOOL | OV_ARG_KW_ONLY, {.u_bool = false}},
    };
    ov_arg_val_t vals[2];
    // The receiver is skipped, so only key and reverse are parsed; vals follows the order of the
    // allowed table.
    ov_arg_parse_all(n_args - 1, pos_args + 1, kw_args, OV_ARRAY_SIZE(allowed), allowed, vals);
    ov_obj_list_t *self = native_list(pos_args[0]);
    // Lists of zero or one item need no sorting, and the test also keeps len - 1 from wrapping on
    // an empty list.
    if (self->len > 1) {
        ov_obj_t key_fn = vals[0].u_obj == ov_const_none ? OV_OBJ_NULL : vals[0].u_obj;
        ov_quicksort(self->items, self->items + self->len - 1, key_fn, vals[1].u_bool ? ov_const_false : ov_const_true);
    }
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_KW(list_sort_obj, 1, ov_obj_list_sort);

static const ov_rom_map_elem_t list_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_append), OV_ROM_PTR(&list_append_obj)},
    {OV_ROM_QSTR(OV_QSTR_clear), OV_ROM_PTR(&list_clear_obj)},
    {OV_ROM_QSTR(OV_QSTR_copy), OV_ROM_PTR(&list_copy_obj)},
    {OV_ROM_QSTR(OV_QSTR_count), OV_ROM_PTR(&list_count_obj)},
    {OV_ROM_QSTR(OV_QSTR_extend), OV_ROM_PTR(&list_extend_obj)},
    {OV_ROM_QSTR(OV_QSTR_index), OV_ROM_PTR(&list_index_obj)},
    {OV_ROM_QSTR(OV_QSTR_insert), OV_ROM_PTR(&list_insert_obj)},
    {OV_ROM_QSTR(OV_QSTR_pop), OV_ROM_PTR(&list_pop_obj)},
    {OV_ROM_QSTR(OV_QSTR_remove), OV_ROM_PTR(&list_remove_obj)},
    {OV_ROM_QSTR(OV_QSTR_reverse), OV_ROM_PTR(&list_reverse_obj)},
    {OV_ROM_QSTR(OV_QSTR_sort), OV_ROM_PTR(&list_sort_obj)},
};
static OV_DEFINE_CONST_DICT(list_locals_dict, list_locals_dict_table);

OV_DEFINE_CONST_OBJ_TYPE(ov_type_list, OV_QSTR_list, OV_TYPE_FLAG_PRINT_JSON,
    make_new, list_make_new,
    print, list_print,
    unary_op, list_unary_op,
    binary_op, list_binary_op,
    subscr, list_subscr,
    iter, list_getiter,
    locals_dict, &list_locals_dict);
