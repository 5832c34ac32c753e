// The deque type: a fixed-capacity ring that drops its oldest item when full (or raises).
#include "py/objexcept.h"
#include "py/objslice.h"
#include "py/ovprint.h"
#include "py/runtime.h"

// Bit in the constructor's third argument: adding to a full deque raises IndexError and drops
// nothing.
#define DEQUE_FLAG_RAISE_WHEN_FULL (1)

// Ring of objects running from i_get up to, but not including, i_put. One slot is kept spare so
// that i_get == i_put can only mean empty; a full ring is one where a further step of i_put would
// reach i_get.
typedef struct _ov_obj_deque_t {
    ov_obj_base_t base;
    size_t alloc;  // maxlen + 1 ring slots
    // Slot of the oldest item.
    size_t i_get;
    // Slot that the next append fills, one past the newest item.
    size_t i_put;
    ov_obj_t *items;
    uint32_t flags;
} ov_obj_deque_t;

// Accepts a deque or an instance of a subclass, whose embedded native deque is returned; other
// objects raise TypeError.
static ov_obj_deque_t *native_deque(ov_obj_t self_in) {
    if (ov_obj_is_type(self_in, &ov_type_deque)) {
        return OV_OBJ_TO_PTR(self_in);
    }
    ov_obj_t native = ov_obj_cast_to_native_base(self_in, OV_OBJ_FROM_PTR(&ov_type_deque));
    if (native == OV_OBJ_NULL) {
        ov_raise_TypeError(nullptr);
    }
    return OV_OBJ_TO_PTR(native);
}

static size_t deque_len(const ov_obj_deque_t *self) {
    // When i_put has wrapped below i_get, the ring size is added first: with alloc 4, i_get 3 and
    // i_put 1 the length is 1 + 4 - 3 = 2.
    return self->i_put >= self->i_get ? self->i_put - self->i_get : self->i_put + self->alloc - self->i_get;
}

static ov_obj_t deque_append(ov_obj_t self_in, ov_obj_t arg) {
    ov_obj_deque_t *self = native_deque(self_in);
    size_t next = self->i_put + 1;
    if (next == self->alloc) {
        next = 0;
    }
    // Full. The flag is tested before anything is changed, so a raising append leaves the deque as
    // it was.
    if (next == self->i_get) {
        if (self->flags & DEQUE_FLAG_RAISE_WHEN_FULL) {
            ov_raise_IndexError(OV_ERROR_TEXT("full"));
        }
        // Clears the oldest slot so that the ring no longer refers to the dropped object, then
        // moves i_get past it. With maxlen 0 there is a single slot, both indices return to 0 and
        // the length stays 0.
        self->items[self->i_get] = OV_OBJ_NULL;
        if (++self->i_get == self->alloc) {
            self->i_get = 0;
        }
    }
    self->items[self->i_put] = arg;
    self->i_put = next;
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(deque_append_obj, deque_append);

static ov_obj_t deque_appendleft(ov_obj_t self_in, ov_obj_t arg) {
    ov_obj_deque_t *self = native_deque(self_in);
    // The slot before the oldest item, wrapping to the end of the ring; reaching i_put means that
    // the spare slot is the only one left.
    size_t prev = self->i_get == 0 ? self->alloc - 1 : self->i_get - 1;
    if (prev == self->i_put) {
        if (self->flags & DEQUE_FLAG_RAISE_WHEN_FULL) {
            ov_raise_IndexError(OV_ERROR_TEXT("full"));
        }
        // Drop the newest item to make room at the left.
        self->i_put = self->i_put == 0 ? self->alloc - 1 : self->i_put - 1;
        self->items[self->i_put] = OV_OBJ_NULL;
    }
    self->i_get = prev;
    self->items[prev] = arg;
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(deque_appendleft_obj, deque_appendleft);

static ov_obj_t deque_extend(ov_obj_t self_in, ov_obj_t arg) {
    ov_obj_iter_buf_t iter_buf;
    ov_obj_t iter = ov_getiter(arg, &iter_buf);
    ov_obj_t item;
    while ((item = ov_iternext(iter)) != OV_OBJ_STOP_ITERATION) {
        // Goes through append, so a full deque drops its oldest items or raises partway; items
        // added before the exception stay.
        deque_append(self_in, item);
    }
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(deque_extend_obj, deque_extend);

static ov_obj_t deque_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    (void)type;
    // Takes the iterable and maxlen, both required, and optional flags.
    ov_arg_check_num(n_args, n_kw, 2, 3, false);
    ov_int_t maxlen = ov_obj_get_int(args[1]);
    if (maxlen < 0) {
        ov_raise_ValueError(nullptr);
    }
    // The ring has maxlen + 1 slots; a size past the heap's reach is a MemoryError, not a wrap.
    if ((size_t)maxlen >= SIZE_MAX / sizeof(ov_obj_t) - 1) {
        ov_raise_MemoryError();
    }
    ov_obj_deque_t *o = ov_obj_malloc(ov_obj_deque_t, &ov_type_deque);
    o->alloc = (size_t)maxlen + 1;
    o->i_get = o->i_put = 0;
    o->items = m_new0(ov_obj_t, o->alloc);
    // Set before the items go in, because deque_append reads the flags, the ring size and the
    // indices.
    o->flags = n_args > 2 ? (uint32_t)ov_obj_get_int(args[2]) : 0;
    // The shared empty tuple is recognised by identity and needs no iteration.
    if (args[0] != ov_const_empty_tuple) {
        deque_extend(OV_OBJ_FROM_PTR(o), args[0]);
    }
    return OV_OBJ_FROM_PTR(o);
}

// Shared by pop and popleft. The vacated slot is cleared in both cases so that the ring doesn't
// keep the returned object alive.
static ov_obj_t deque_pop_end(ov_obj_t self_in, bool left) {
    ov_obj_deque_t *self = native_deque(self_in);
    if (self->i_get == self->i_put) {
        ov_raise_IndexError(OV_ERROR_TEXT("empty"));
    }
    ov_obj_t ret;
    if (left) {
        ret = self->items[self->i_get];
        self->items[self->i_get] = OV_OBJ_NULL;
        if (++self->i_get == self->alloc) {
            self->i_get = 0;
        }
    } else {
        // i_put is one past the newest item, so it steps back, wrapping if needed, before the slot
        // is read.
        self->i_put = self->i_put == 0 ? self->alloc - 1 : self->i_put - 1;
        ret = self->items[self->i_put];
        self->items[self->i_put] = OV_OBJ_NULL;
    }
    return ret;
}

static ov_obj_t deque_pop(ov_obj_t self_in) {
    return deque_pop_end(self_in, false);
}
static OV_DEFINE_CONST_FUN_OBJ_1(deque_pop_obj, deque_pop);

static ov_obj_t deque_popleft(ov_obj_t self_in) {
    return deque_pop_end(self_in, true);
}
static OV_DEFINE_CONST_FUN_OBJ_1(deque_popleft_obj, deque_popleft);

static ov_obj_t deque_unary_op(ov_unary_op_t op, ov_obj_t self_in) {
    ov_obj_deque_t *self = native_deque(self_in);
    switch (op) {
        case OV_UNARY_OP_BOOL:
            return ov_obj_new_bool(self->i_get != self->i_put);
        case OV_UNARY_OP_LEN:
            return OV_OBJ_NEW_SMALL_INT(deque_len(self));
        default:
            return OV_OBJ_NULL;
    }
}

// One entry point for three requests: a null value means delete, the sentinel means load, and
// anything else is stored at the index.
static ov_obj_t deque_subscr(ov_obj_t self_in, ov_obj_t index, ov_obj_t value) {
    if (value == OV_OBJ_NULL) {
        return OV_OBJ_NULL;  // no delete
    }
    ov_obj_deque_t *self = native_deque(self_in);
    // The index is checked against the current length and comes back as an offset from the oldest
    // item.
    size_t i = ov_get_index(&ov_type_deque, deque_len(self), index, false);
    // Both i_get and i are below alloc, so one subtraction is enough to wrap: with alloc 4, i_get
    // 3 and i 2, slot 5 becomes slot 1.
    size_t pos = self->i_get + i;
    if (pos >= self->alloc) {
        pos -= self->alloc;
    }
    if (value == OV_OBJ_SENTINEL) {
        return self->items[pos];
    }
    self->items[pos] = value;
    return ov_const_none;
}

typedef struct _deque_it_t {
    ov_obj_base_t base;
    // The object as iterated, perhaps a subclass instance, so the native deque is looked up again
    // on each step.
    ov_obj_t deque;
    size_t cur;  // items already produced
} deque_it_t;

static ov_obj_t deque_it_iternext(ov_obj_t self_in) {
    deque_it_t *it = OV_OBJ_TO_PTR(self_in);
    ov_obj_deque_t *d = native_deque(it->deque);
    // Length and start are read afresh on each step. cur counts from the current oldest item, so
    // removals at the left during iteration shift what comes next.
    if (it->cur >= deque_len(d)) {
        return OV_OBJ_STOP_ITERATION;
    }
    size_t pos = d->i_get + it->cur++;
    if (pos >= d->alloc) {
        pos -= d->alloc;
    }
    return d->items[pos];
}

OV_DEFINE_CONST_OBJ_TYPE(ov_type_deque_it, OV_QSTR_iterator, OV_TYPE_FLAG_ITER_IS_ITERNEXT,
    iter, deque_it_iternext);

static ov_obj_t deque_getiter(ov_obj_t self_in, ov_obj_iter_buf_t *iter_buf) {
    static_assert(sizeof(deque_it_t) <= sizeof(ov_obj_iter_buf_t), "iterator fits the caller's buffer");
    // The iterator may live in the caller's buffer, which is why its size is asserted above.
    deque_it_t *o = (deque_it_t *)ov_iter_storage(iter_buf);
    o->base.type = &ov_type_deque_it;
    o->deque = self_in;
    o->cur = 0;
    return OV_OBJ_FROM_PTR(o);
}

static void deque_print(const ov_print_t *print, ov_obj_t self_in, ov_print_kind_t kind) {
    (void)kind;
    ov_obj_deque_t *self = native_deque(self_in);
    ov_print_str(print, "deque([");
    size_t n = deque_len(self);
    for (size_t i = 0; i < n; i++) {
        if (i > 0) {
            ov_print_str(print, ", ");
        }
        size_t pos = self->i_get + i;
        if (pos >= self->alloc) {
            pos -= self->alloc;
        }
        ov_obj_print_helper(print, self->items[pos], PRINT_REPR);
    }
    // alloc includes the spare slot, so maxlen is one less.
    ov_printf(print, "], maxlen=%u)", (unsigned)(self->alloc - 1));
}

static const ov_rom_map_elem_t deque_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_append), OV_ROM_PTR(&deque_append_obj)},
    {OV_ROM_QSTR(OV_QSTR_appendleft), OV_ROM_PTR(&deque_appendleft_obj)},
    {OV_ROM_QSTR(OV_QSTR_extend), OV_ROM_PTR(&deque_extend_obj)},
    {OV_ROM_QSTR(OV_QSTR_pop), OV_ROM_PTR(&deque_pop_obj)},
    {OV_ROM_QSTR(OV_QSTR_popleft), OV_ROM_PTR(&deque_popleft_obj)},
};
static OV_DEFINE_CONST_DICT(deque_locals_dict, deque_locals_dict_table);

OV_DEFINE_CONST_OBJ_TYPE(ov_type_deque, OV_QSTR_deque, OV_TYPE_FLAG_NONE,
    make_new, deque_make_new,
    print, deque_print,
    unary_op, deque_unary_op,
    subscr, deque_subscr,
    iter, deque_getiter,
    locals_dict, &deque_locals_dict);
