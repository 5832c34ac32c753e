// Calls: the one entry to every callable, the method-pair forms the interpreter uses, and
// calls with `*` and `**` arguments, whose argument array is built on the Python stack.
#include "py/ovprint.h"
#include "py/runtime.h"

ov_obj_t ov_call_function_n_kw(ov_obj_t fun, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    const ov_obj_type_t *type = ov_obj_get_type(fun);
    if (OV_LIKELY(OV_OBJ_TYPE_HAS_SLOT(type, call))) {
        return OV_OBJ_TYPE_GET_SLOT(type, call)(fun, n_args, n_kw, args);
    }
    ov_raise_TypeError_varg(OV_ERROR_TEXT("'%q' object isn't callable"), (qstr)type->name);
}

// A module body, exec'd code or a class body runs right after the compiler or the importer,
// on a native stack full of their dead frames. The collector reads stack words as possible
// pointers, and the interpreter's frame has words that its code may never write: cleared
// first, they cannot keep a dead object alive (or a new one that took a dead one's address).
static OV_NOINLINE void clear_stack_below(void) {
    uintptr_t words[192];
    memset(words, 0, sizeof(words));
    __asm__ volatile("" : : "r"(words) : "memory");  // the stores are the point: kept
}

ov_obj_t ov_call_function_0(ov_obj_t fun) {
    clear_stack_below();
    return ov_call_function_n_kw(fun, 0, 0, nullptr);
}

ov_obj_t ov_call_function_1(ov_obj_t fun, ov_obj_t arg) {
    return ov_call_function_n_kw(fun, 1, 0, &arg);
}

ov_obj_t ov_call_function_2(ov_obj_t fun, ov_obj_t arg1, ov_obj_t arg2) {
    ov_obj_t args[2] = {arg1, arg2};
    return ov_call_function_n_kw(fun, 2, 0, args);
}

ov_obj_t ov_call_method_n_kw(size_t n_args, size_t n_kw, const ov_obj_t *args) {
    size_t adjust = args[1] == OV_OBJ_NULL ? 0 : 1;
    return ov_call_function_n_kw(args[0], n_args + adjust, n_kw, args + 2 - adjust);
}

ov_obj_t ov_call_function_1_protected(ov_obj_t fun, ov_obj_t arg) {
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        ov_obj_t ret = ov_call_function_1(fun, arg);
        nlr_pop();
        return ret;
    }
    ov_obj_print_exception(&ov_plat_print, OV_OBJ_FROM_PTR(nlr.ret_val));
    return OV_OBJ_NULL;
}

// ---- Star arguments ---------------------------------------------------------------------------

// The argument array being built. It is always the topmost Python-stack block when it grows
// (anything user code allocated meanwhile was released again), so growing extends it in place.
typedef struct _star_args_t {
    ov_obj_t *items;
    size_t alloc;  // words
    size_t len;    // words filled
} star_args_t;

OV_NORETURN static void raise_too_many(void) {
    ov_raise_RuntimeError(OV_ERROR_TEXT("pystack exhausted"));
}

static size_t add_checked(size_t a, size_t b) {
    size_t r;
    if (__builtin_add_overflow(a, b, &r)) {
        raise_too_many();
    }
    return r;
}

// Makes room for `more` further words, doubling the block when it grows.
static void ensure_room(star_args_t *a, size_t more) {
    size_t need = add_checked(a->len, more);
    if (need <= a->alloc) {
        return;
    }
    size_t new_alloc = a->alloc > need / 2 ? add_checked(a->alloc, a->alloc) : need;
    size_t n_bytes;
    if (__builtin_mul_overflow(new_alloc, sizeof(ov_obj_t), &n_bytes)) {
        raise_too_many();
    }
    ov_pystack_free(a->items);
    ov_obj_t *items = (ov_obj_t *)ov_pystack_alloc(n_bytes);
    if (items != a->items) {
        memmove(items, a->items, a->len * sizeof(ov_obj_t));
        a->items = items;
    }
    a->alloc = new_alloc;
}

static void push_arg(star_args_t *a, ov_obj_t o, size_t still_needed) {
    ensure_room(a, add_checked(1, still_needed));
    a->items[a->len++] = o;
}

// A length that is known without iterating, for the first estimate; 0 when unknown.
static size_t length_hint(ov_obj_t o) {
    ov_obj_t len = OV_OBJ_NULL;
    if (ov_obj_is_type(o, &ov_type_tuple) || ov_obj_is_type(o, &ov_type_list) || ov_obj_is_dict_or_ordereddict(o)) {
        len = ov_obj_len_maybe(o);
    }
    if (len != OV_OBJ_NULL && ov_obj_is_small_int(len) && OV_OBJ_SMALL_INT_VALUE(len) > 0) {
        return (size_t)OV_OBJ_SMALL_INT_VALUE(len);
    }
    return 0;
}

ov_obj_t ov_call_method_n_kw_var(bool have_self, size_t n_args_n_kw, const ov_obj_t *args) {
    size_t n_args = n_args_n_kw & 0xff;
    size_t n_kw = (n_args_n_kw >> 8) & 0xff;
    ov_obj_t fun = *args++;
    ov_obj_t self = OV_OBJ_NULL;
    if (have_self) {
        self = *args++;
    }
    ov_uint_t star_bits = (ov_uint_t)OV_OBJ_SMALL_INT_VALUE(args[n_args + 2 * n_kw]);
    const ov_obj_t *kw_pairs = args + n_args;

    // First estimate; lengths change as iterables run user code, so every copy below checks
    // the room again. Only containers whose length is read without user code contribute.
    size_t estimate = 1 + n_args + 2 * n_kw;
    for (size_t i = 0; i < n_args; i++) {
        if (star_bits & ((ov_uint_t)1 << i)) {
            estimate = add_checked(estimate, length_hint(args[i]));
        }
    }
    for (size_t i = 0; i < n_kw; i++) {
        if (kw_pairs[2 * i] == OV_OBJ_NULL) {
            size_t n = length_hint(kw_pairs[2 * i + 1]);
            estimate = add_checked(estimate, add_checked(n, n));
        }
    }
    star_args_t a;
    a.len = 0;
    a.alloc = 0;
    a.items = (ov_obj_t *)ov_pystack_alloc(0);
    ensure_room(&a, estimate);

    if (self != OV_OBJ_NULL) {
        a.items[a.len++] = self;
    }

    for (size_t i = 0; i < n_args; i++) {
        // Room kept for the positionals not yet copied and the keyword pairs.
        size_t after = (n_args - i - 1) + 2 * n_kw;
        ov_obj_t arg = args[i];
        if (!(star_bits & ((ov_uint_t)1 << i))) {
            push_arg(&a, arg, after);
        } else if (ov_obj_is_type(arg, &ov_type_tuple) || ov_obj_is_type(arg, &ov_type_list)) {
            size_t len;
            ov_obj_t *items;
            ov_obj_get_array(arg, &len, &items);
            ensure_room(&a, add_checked(len, after));
            memcpy(a.items + a.len, items, len * sizeof(ov_obj_t));
            a.len += len;
        } else {
            ov_obj_iter_buf_t iter_buf;
            ov_obj_t iter = ov_getiter(arg, &iter_buf);
            ov_obj_t item;
            while ((item = ov_iternext(iter)) != OV_OBJ_STOP_ITERATION) {
                push_arg(&a, item, after);
            }
        }
    }
    size_t n_pos = a.len;

    size_t n_pairs = 0;
    for (size_t i = 0; i < n_kw; i++) {
        size_t after = 2 * (n_kw - i - 1);
        ov_obj_t key = kw_pairs[2 * i];
        ov_obj_t value = kw_pairs[2 * i + 1];
        if (key != OV_OBJ_NULL) {
            ensure_room(&a, add_checked(2, after));
            a.items[a.len++] = key;
            a.items[a.len++] = value;
            n_pairs++;
        } else if (ov_obj_is_dict_or_ordereddict(value)) {
            ov_map_t *map = ov_obj_dict_get_map(value);
            ensure_room(&a, add_checked(add_checked(map->used, map->used), after));
            for (size_t j = 0; j < map->alloc; j++) {
                if (ov_map_slot_is_filled(map, j)) {
                    ov_obj_t k = map->table[j].key;
                    if (!ov_obj_is_qstr(k)) {
                        k = ov_obj_str_intern_checked(k);
                    }
                    ensure_room(&a, add_checked(2, after));
                    a.items[a.len++] = k;
                    a.items[a.len++] = map->table[j].value;
                    n_pairs++;
                }
            }
        } else {
            // Any other mapping: its keys() and __getitem__.
            ov_obj_t dest[3];
            ov_load_method(value, OV_QSTR_keys, dest);
            ov_obj_t keys = ov_call_method_n_kw(0, 0, dest);
            ov_obj_iter_buf_t iter_buf;
            ov_obj_t iter = ov_getiter(keys, &iter_buf);
            ov_load_method(value, OV_QSTR___getitem__, dest);
            ov_obj_t k;
            while ((k = ov_iternext(iter)) != OV_OBJ_STOP_ITERATION) {
                ov_obj_t call[3] = {dest[0], dest[1], k};
                ov_obj_t v = ov_call_method_n_kw(1, 0, call);
                if (!ov_obj_is_qstr(k)) {
                    k = ov_obj_str_intern_checked(k);
                }
                ensure_room(&a, add_checked(2, after));
                a.items[a.len++] = k;
                a.items[a.len++] = v;
                n_pairs++;
            }
        }
    }

    ov_obj_t result = ov_call_function_n_kw(fun, n_pos, n_pairs, a.items);
    ov_pystack_free(a.items);
    return result;
}
