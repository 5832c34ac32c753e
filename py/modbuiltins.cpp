// The `builtins` module: the names every program sees without importing them.
#include "py/builtin.h"
#include "py/objfun.h"
#include "py/objstr.h"
#include "py/objtype.h"
#include "py/ovprint.h"
#include "py/runtime.h"
#include "py/stream.h"
#include "py/unicode.h"

#include <math.h>

// ---- Classes and the prompt ---------------------------------------------------------------

static ov_obj_t builtin___build_class__(size_t n_args, const ov_obj_t *args) {
    // The body runs with a new dictionary as its locals: the class namespace.
    ov_obj_t namespace_dict = ov_obj_new_dict(0);
    // The class body calls store into whatever dictionary is current, so the caller's locals are
    // kept here and put back once the body has run.
    ov_obj_dict_t *old_locals = ov_locals_get();
    ov_locals_set((ov_obj_dict_t *)OV_OBJ_TO_PTR(namespace_dict));
    // args[0] is the compiled class body, called as a function without arguments. Its assignments
    // fill namespace_dict, and its return value matters only for the cell test further down.
    ov_obj_t cell = ov_call_function_0(args[0]);
    // Restored before the metaclass is called. Otherwise code run by the metaclass, and later the
    // caller itself, would go on assigning names into the class namespace.
    ov_locals_set(old_locals);

    // Arguments are the body, the name, then the bases. For class C(A, B) n_args is 4 and bases
    // becomes (A, B); without bases it is the empty tuple.
    ov_obj_t bases = ov_obj_new_tuple(n_args - 2, args + 2);
    // The metaclass is the type of the first base, or plain type when there is none. The types of
    // further bases are not looked at here.
    ov_obj_t meta = n_args == 2 ? OV_OBJ_FROM_PTR(&ov_type_type) : OV_OBJ_FROM_PTR(ov_obj_get_type(args[2]));
    ov_obj_t meta_args[3] = {args[1], bases, namespace_dict};
    // Same call as type(name, bases, dict) written by hand, so a metaclass of the program's own
    // takes part through its normal constructor.
    ov_obj_t new_class = ov_call_function_n_kw(meta, 3, 0, meta_args);

    // The body hands back the __class__ cell when methods use it (or bare super()).
    if (ov_obj_is_type(cell, &ov_type_cell)) {
        // The methods were created while the body ran and already hold this same cell. It can be
        // filled only now, because the class did not exist until the metaclass returned.
        ov_obj_cell_set(cell, new_class);
    }
    return new_class;
}
// The minimum of 2 arguments is what keeps the unsigned n_args - 2 above from wrapping round.
static OV_DEFINE_CONST_FUN_OBJ_VAR(builtin___build_class___obj, 2, builtin___build_class__);

// Shows the value of an expression typed at the prompt. None prints nothing and leaves the
// previous `_` in place.
static ov_obj_t builtin___repl_print__(ov_obj_t o) {
    if (o != ov_const_none) {
        ov_obj_print_helper(&ov_sys_stdout_print, o, PRINT_REPR);
        ov_print_str(&ov_sys_stdout_print, "\n");
        // Stored after printing, so if the object's repr raises, `_` keeps its earlier value.
        ov_store_attr(OV_OBJ_FROM_PTR(&ov_module_builtins), OV_QSTR__, o);
    }
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(builtin___repl_print___obj, builtin___repl_print__);

// ---- Numbers ----------------------------------------------------------------------------------

static ov_obj_t builtin_abs(ov_obj_t o) {
    // abs() and hash() are operator codes in this runtime: the operand's type supplies the result
    // through ov_unary_op, with no type test here.
    return ov_unary_op(OV_UNARY_OP_ABS, o);
}
static OV_DEFINE_CONST_FUN_OBJ_1(builtin_abs_obj, builtin_abs);

static ov_obj_t builtin_hash(ov_obj_t o) {
    return ov_unary_op(OV_UNARY_OP_HASH, o);
}
static OV_DEFINE_CONST_FUN_OBJ_1(builtin_hash_obj, builtin_hash);

// Applies a printf-style format through the str % operator, with o as the right operand. The
// length comes from strlen, so fmt must be null-terminated.
static ov_obj_t format_with(const char *fmt, ov_obj_t o) {
    return ov_obj_str_modulo(&ov_type_str, (const byte *)fmt, strlen(fmt), o);
}

// The % operator of str has no binary conversion, so this goes through str.format instead. bin(5)
// gives "0b101".
static ov_obj_t builtin_bin(ov_obj_t o) {
    vstr_t vstr;
    vstr_init(&vstr, 16);
    // The 5 is the byte length of the format text and the 1 is the number of positional arguments,
    // read from &o as an array of one.
    ov_obj_str_format_helper(&vstr, (const byte *)"{:#b}", 5, 1, &o, NULL);
    return ov_obj_new_str_from_vstr(&vstr);
}
static OV_DEFINE_CONST_FUN_OBJ_1(builtin_bin_obj, builtin_bin);

// The # flag adds the prefix: hex(255) gives "0xff".
static ov_obj_t builtin_hex(ov_obj_t o) {
    return format_with("%#x", o);
}
static OV_DEFINE_CONST_FUN_OBJ_1(builtin_hex_obj, builtin_hex);

static ov_obj_t builtin_oct(ov_obj_t o) {
    return format_with("%#o", o);
}
static OV_DEFINE_CONST_FUN_OBJ_1(builtin_oct_obj, builtin_oct);

static ov_obj_t builtin_divmod(ov_obj_t a, ov_obj_t b) {
    // One operator gives both quotient and remainder, so the pair comes from a single dispatch on
    // the operands.
    return ov_binary_op(OV_BINARY_OP_DIVMOD, a, b);
}
static OV_DEFINE_CONST_FUN_OBJ_2(builtin_divmod_obj, builtin_divmod);

static ov_obj_t builtin_pow(size_t n_args, const ov_obj_t *args) {
    // Three arguments are let in by the declaration below so that this explicit error is raised,
    // rather than a complaint about the argument count.
    if (n_args == 3) {
        ov_raise_NotImplementedError(OV_ERROR_TEXT("3-arg pow() not supported"));
    }
    return ov_binary_op(OV_BINARY_OP_POWER, args[0], args[1]);
}
static OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(builtin_pow_obj, 2, 3, builtin_pow);

// Integers stay exact integers throughout, while everything else is rounded as a float. With one
// argument a float gives an int; with two it stays a float.
static ov_obj_t builtin_round(size_t n_args, const ov_obj_t *args) {
    ov_obj_t x = args[0];
    if (ov_obj_is_int(x)) {
        if (n_args == 1) {
            return x;
        }
        ov_int_t n = ov_obj_get_int(args[1]);
        // An int has no digits right of the point, so only a negative n can change it.
        if (n >= 0) {
            return x;
        }
        // Round half to even at the n-th digit left of the point.
        ov_obj_t m = ov_binary_op(OV_BINARY_OP_POWER, OV_OBJ_NEW_SMALL_INT(10), ov_obj_new_int(-n));
        // Every step uses ov_binary_op rather than C arithmetic, so integers too big for a machine
        // word work too. For x = 25 and n = -1: m = 10 and half = 5.
        ov_obj_t half = ov_binary_op(OV_BINARY_OP_FLOOR_DIVIDE, m, OV_OBJ_NEW_SMALL_INT(2));
        // Python's modulo takes the sign of the divisor, so r lies in 0..m-1 for negative x too,
        // and down is the multiple of m at or below x. 25 gives r = 5 and down = 20; -25 gives r =
        // 5 and down = -30.
        ov_obj_t r = ov_binary_op(OV_BINARY_OP_MODULO, x, m);
        ov_obj_t down = ov_binary_op(OV_BINARY_OP_SUBTRACT, x, r);
        bool below = ov_obj_is_true(ov_binary_op(OV_BINARY_OP_LESS, r, half));
        bool tie = ov_obj_equal(r, half);
        // down equals q * m, so the parity of q tells which neighbour is the even one in a tie. 25
        // has q = 2 and stays at 20; 35 has q = 3 and goes up to 40; -25 has q = -3 and goes up to
        // -20.
        ov_obj_t q = ov_binary_op(OV_BINARY_OP_FLOOR_DIVIDE, x, m);
        bool q_even = !ov_obj_is_true(ov_binary_op(OV_BINARY_OP_AND, q, OV_OBJ_NEW_SMALL_INT(1)));
        if (below || (tie && q_even)) {
            return down;
        }
        // Reached when r is past half, or at a tie whose lower neighbour is odd.
        return ov_binary_op(OV_BINARY_OP_ADD, down, m);
    }
    ov_float_t val = ov_obj_get_float(x);
    if (n_args == 1) {
        ov_float_t rounded = nearbyintf(val);  // the default rounding mode: ties to even
        return ov_obj_new_int_from_float(rounded);
    }
    ov_int_t n = ov_obj_get_int(args[1]);
    ov_float_t mult = powf(10, (ov_float_t)n);
    // Scales the wanted digit to the units place, rounds there and scales back: 3.14159 with n = 2
    // becomes 314.159, then 314, then about 3.14. Ties go to even in the scaled value, which
    // already carries the error of the multiplication.
    return ov_obj_new_float(nearbyintf(val * mult) / mult);
}
static OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(builtin_round_obj, 1, 2, builtin_round);

static ov_obj_t builtin_chr(ov_obj_t o) {
    ov_int_t c = ov_obj_get_int(o);
    // Checked while still signed and at full width. After the cast to unichar a negative or very
    // large number could pass for a valid code point.
    if (c < 0 || c > 0x10ffff) {
        ov_raise_ValueError(OV_ERROR_TEXT("chr() arg not in range(0x110000)"));
    }
    // Four bytes hold the longest UTF-8 form, which code points from 0x10000 upwards need. 65
    // takes one byte, 0x20ac takes three.
    byte buf[4];
    size_t len = ov_utf8_encode((unichar)c, buf);
    return ov_obj_new_str_via_qstr((const char *)buf, len);
}
static OV_DEFINE_CONST_FUN_OBJ_1(builtin_chr_obj, builtin_chr);

static ov_obj_t builtin_ord(ov_obj_t o) {
    size_t len;
    if (ov_obj_is_str(o)) {
        const byte *s = (const byte *)ov_obj_str_get_data(o, &len);
        // Counted in characters, not bytes: a single accented letter may take two bytes and must
        // still be accepted.
        size_t n_chars = utf8_charlen(s, len);
        if (n_chars == 1) {
            return OV_OBJ_NEW_SMALL_INT(utf8_get_char(s));
        }
        // From here len is the character count, so the error message reports the length the
        // program sees. The empty string takes this path with 0.
        len = n_chars;
    } else {
        ov_buffer_info_t bufinfo;
        // Bytes-like objects are measured in bytes, and a single byte is its own value, with no
        // UTF-8 decoding.
        if (ov_get_buffer(o, &bufinfo, OV_BUFFER_READ)) {
            len = bufinfo.len;
            if (len == 1) {
                return OV_OBJ_NEW_SMALL_INT(((const byte *)bufinfo.buf)[0]);
            }
        } else {
            ov_raise_TypeError_varg(OV_ERROR_TEXT("ord() expected a character, but string of length %d found"), 0);
        }
    }
    ov_raise_TypeError_varg(OV_ERROR_TEXT("ord() expected a character, but string of length %d found"), (int)len);
}
static OV_DEFINE_CONST_FUN_OBJ_1(builtin_ord_obj, builtin_ord);

static ov_obj_t builtin_id(ov_obj_t o) {
    // A heap object's word is its address, made unsigned so that an address in the upper half does
    // not come out negative. Other values have no address and use the object word itself as a
    // signed number.
    if (ov_obj_is_obj(o)) {
        return ov_obj_new_int_from_uint((ov_uint_t)o);
    }
    return ov_obj_new_int((ov_int_t)o);
}
static OV_DEFINE_CONST_FUN_OBJ_1(builtin_id_obj, builtin_id);

// ---- Iteration ---------------------------------------------------------------------------------

// all() and any(): iterate until the first item whose truth is `stop_at`.
static ov_obj_t first_with_truth(ov_obj_t o, bool stop_at) {
    // Room on the stack for the iterator, which is not needed after this function returns.
    ov_obj_iter_buf_t iter_buf;
    ov_obj_t iterable = ov_getiter(o, &iter_buf);
    ov_obj_t item;
    while ((item = ov_iternext(iterable)) != OV_OBJ_STOP_ITERATION) {
        // Stops at once, so later items are not fetched: any([0, 3, x]) ends at 3 without testing
        // x.
        if (ov_obj_is_true(item) == stop_at) {
            return ov_obj_new_bool(stop_at);
        }
    }
    // No item had the truth looked for. This also covers an empty iterable, where all() is True
    // and any() is False.
    return ov_obj_new_bool(!stop_at);
}

static ov_obj_t builtin_all(ov_obj_t o) {
    return first_with_truth(o, false);
}
static OV_DEFINE_CONST_FUN_OBJ_1(builtin_all_obj, builtin_all);

static ov_obj_t builtin_any(ov_obj_t o) {
    return first_with_truth(o, true);
}
static OV_DEFINE_CONST_FUN_OBJ_1(builtin_any_obj, builtin_any);

static ov_obj_t builtin_iter(ov_obj_t o) {
    // The iterator is handed to the program and outlives this call, so no stack buffer is offered
    // as the loops in this section do.
    return ov_getiter(o, NULL);
}
static OV_DEFINE_CONST_FUN_OBJ_1(builtin_iter_obj, builtin_iter);

static ov_obj_t builtin_next(ov_obj_t iter) {
    ov_obj_t ret = ov_iternext(iter);
    // The end of iteration is a sentinel inside the core, not an exception. It must be turned into
    // StopIteration here, with the value the iterator left in the thread state.
    if (ret == OV_OBJ_STOP_ITERATION) {
        ov_raise_StopIteration(OV_STATE_THREAD(stop_iteration_arg));
    }
    return ret;
}
// Not static, so the object can be referred to from outside as well as from the table below.
OV_DEFINE_CONST_FUN_OBJ_1(ov_builtin_next_obj, builtin_next);

static ov_obj_t builtin_sum(size_t n_args, const ov_obj_t *args) {
    // The start value is returned unchanged for an empty iterable, giving 0 by default.
    ov_obj_t value = n_args == 2 ? args[1] : OV_OBJ_NEW_SMALL_INT(0);
    ov_obj_iter_buf_t iter_buf;
    ov_obj_t iterable = ov_getiter(args[0], &iter_buf);
    ov_obj_t item;
    while ((item = ov_iternext(iterable)) != OV_OBJ_STOP_ITERATION) {
        // The running total is the left operand, so items are added in order and the type of the
        // start value has the first say in each addition.
        value = ov_binary_op(OV_BINARY_OP_ADD, value, item);
    }
    return value;
}
static OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(builtin_sum_obj, 1, 2, builtin_sum);

// Shared body of min() and max(): op(candidate, best) is true when the candidate should replace
// the best so far.
static ov_obj_t min_max(size_t n_args, const ov_obj_t *args, ov_map_t *kwargs, ov_binary_op_t op) {
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_key, OV_ARG_KW_ONLY | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_default, OV_ARG_KW_ONLY | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
    };
    ov_arg_val_t vals[OV_ARRAY_SIZE(allowed_args)];
    // Parsed with a positional count of 0, because the table describes only keywords. The
    // positional arguments are the values to compare and are read from args directly.
    ov_arg_parse_all(0, args, kwargs, OV_ARRAY_SIZE(allowed_args), allowed_args, vals);
    // key=None means the same as no key. Both become null, so the loops have one case to test.
    ov_obj_t key_fn = vals[0].u_obj == ov_const_none ? OV_OBJ_NULL : vals[0].u_obj;
    ov_obj_t best_key = OV_OBJ_NULL;
    ov_obj_t best_obj = OV_OBJ_NULL;
    // The best item is replaced only by a strictly better one: the first of equals wins.
    if (n_args == 1) {
        ov_obj_iter_buf_t iter_buf;
        ov_obj_t iterable = ov_getiter(args[0], &iter_buf);
        ov_obj_t item;
        while ((item = ov_iternext(iterable)) != OV_OBJ_STOP_ITERATION) {
            // The key is computed once per item and kept beside it in best_key, so key_fn is not
            // called again for the current best.
            ov_obj_t item_key = key_fn == OV_OBJ_NULL ? item : ov_call_function_1(key_fn, item);
            // The first item is taken without a comparison, so a single item needs no ordering at
            // all.
            if (best_obj == OV_OBJ_NULL || ov_obj_is_true(ov_binary_op(op, item_key, best_key))) {
                best_key = item_key;
                best_obj = item;
            }
        }
        // Null here means the iterator gave no item. A default of None still counts as given,
        // because only a null marks an absent one.
        if (best_obj == OV_OBJ_NULL) {
            if (vals[1].u_obj != OV_OBJ_NULL) {
                return vals[1].u_obj;
            }
            ov_raise_ValueError(OV_ERROR_TEXT("arg is an empty sequence"));
        }
        return best_obj;
    }
    // With several arguments they are themselves the candidates, and there is at least one, so
    // best_obj is set by the first pass.
    for (size_t i = 0; i < n_args; i++) {
        ov_obj_t item_key = key_fn == OV_OBJ_NULL ? args[i] : ov_call_function_1(key_fn, args[i]);
        if (best_obj == OV_OBJ_NULL || ov_obj_is_true(ov_binary_op(op, item_key, best_key))) {
            best_key = item_key;
            best_obj = args[i];
        }
    }
    return best_obj;
}

static ov_obj_t builtin_max(size_t n_args, const ov_obj_t *args, ov_map_t *kwargs) {
    return min_max(n_args, args, kwargs, OV_BINARY_OP_MORE);
}
static OV_DEFINE_CONST_FUN_OBJ_KW(builtin_max_obj, 1, builtin_max);

static ov_obj_t builtin_min(size_t n_args, const ov_obj_t *args, ov_map_t *kwargs) {
    return min_max(n_args, args, kwargs, OV_BINARY_OP_LESS);
}
static OV_DEFINE_CONST_FUN_OBJ_KW(builtin_min_obj, 1, builtin_min);

// Copies the items into a new list and sorts that in place, so the argument itself is not
// reordered.
static ov_obj_t builtin_sorted(size_t n_args, const ov_obj_t *args, ov_map_t *kwargs) {
    if (n_args > 1) {
        ov_raise_TypeError(OV_ERROR_TEXT("must use keyword argument for key function"));
    }
    ov_obj_t list = ov_obj_new_list(0, NULL);
    ov_obj_iter_buf_t iter_buf;
    ov_obj_t iterable = ov_getiter(args[0], &iter_buf);
    ov_obj_t item;
    while ((item = ov_iternext(iterable)) != OV_OBJ_STOP_ITERATION) {
        ov_obj_list_append(list, item);
    }
    // The list stands as the only positional argument of the list's own sort, which also gets the
    // keywords unparsed and so decides which ones are valid.
    ov_obj_list_sort(1, &list, kwargs);
    return list;
}
static OV_DEFINE_CONST_FUN_OBJ_KW(builtin_sorted_obj, 1, builtin_sorted);

// ---- Objects and attributes -------------------------------------------------------------------

static ov_obj_t builtin_callable(ov_obj_t o) {
    return ov_obj_new_bool(ov_obj_is_callable(o));
}
static OV_DEFINE_CONST_FUN_OBJ_1(builtin_callable_obj, builtin_callable);

static ov_obj_t builtin_getattr(size_t n_args, const ov_obj_t *args) {
    qstr attr = ov_obj_str_get_qstr(args[1]);
    ov_obj_t dest[2];
    // After a lookup dest[0] is the attribute, null if missing, and dest[1] is the self to bind,
    // null if none. Without a default a missing name is left to ov_load_method to report, since
    // dest[0] is not tested on that path.
    if (n_args == 2) {
        ov_load_method(args[0], attr, dest);
    } else {
        ov_load_method_protected(args[0], attr, dest, false);
        if (dest[0] == OV_OBJ_NULL) {
            return args[2];
        }
    }
    // A method found with its self must be joined to it before it leaves as a value; returning
    // dest[0] alone would lose the object it was looked up on.
    if (dest[1] != OV_OBJ_NULL) {
        return ov_obj_new_bound_meth(dest[0], dest[1]);
    }
    return dest[0];
}
static OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(builtin_getattr_obj, 2, 3, builtin_getattr);

static ov_obj_t builtin_setattr(ov_obj_t base, ov_obj_t attr, ov_obj_t value) {
    ov_store_attr(base, ov_obj_str_get_qstr(attr), value);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_3(builtin_setattr_obj, builtin_setattr);

static ov_obj_t builtin_delattr(ov_obj_t base, ov_obj_t attr) {
    // A null value marks a deletion in ov_store_attr. A program cannot pass null itself, so
    // setattr() cannot delete by accident.
    ov_store_attr(base, ov_obj_str_get_qstr(attr), OV_OBJ_NULL);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(builtin_delattr_obj, builtin_delattr);

static ov_obj_t builtin_hasattr(ov_obj_t base, ov_obj_t attr) {
    ov_obj_t dest[2];
    ov_load_method_protected(base, ov_obj_str_get_qstr(attr), dest, false);
    // Only presence matters, so dest[1] is ignored and no bound method is created.
    return ov_obj_new_bool(dest[0] != OV_OBJ_NULL);
}
static OV_DEFINE_CONST_FUN_OBJ_2(builtin_hasattr_obj, builtin_hasattr);

static ov_obj_t builtin_globals(void) {
    // This is the live dictionary and not a copy, so writing to it changes the module's names. The
    // same goes for locals() with the current locals.
    return OV_OBJ_FROM_PTR(ov_globals_get());
}
static OV_DEFINE_CONST_FUN_OBJ_0(builtin_globals_obj, builtin_globals);

static ov_obj_t builtin_locals(void) {
    return OV_OBJ_FROM_PTR(ov_locals_get());
}
static OV_DEFINE_CONST_FUN_OBJ_0(builtin_locals_obj, builtin_locals);

static ov_obj_t builtin_dir(size_t n_args, const ov_obj_t *args) {
    ov_obj_t list = ov_obj_new_list(0, NULL);
    if (n_args == 0) {
        ov_map_t *map = &ov_locals_get()->map;
        // Walks all allocated slots, since the table may have unused ones between entries. Names
        // come out in slot order, not sorted.
        for (size_t i = 0; i < map->alloc; i++) {
            if (ov_map_slot_is_filled(map, i)) {
                ov_obj_list_append(list, map->table[i].key);
            }
        }
        return list;
    }
    // Every interned name that the object answers, in interned order.
    size_t n_qstr = QSTR_TOTAL();
    // Interned names are numbered, so trying each one needs no knowledge of how the object stores
    // its attributes. The scan begins at __dir__, leaving out lower-numbered names and making
    // __dir__ the first one tried. The upper bound was read before the loop, so names interned by
    // the lookups themselves do not prolong it.
    for (size_t q = OV_QSTR___dir__; q < n_qstr; q++) {
        ov_obj_t dest[2];
        ov_load_method_protected(args[0], q, dest, true);
        if (dest[0] == OV_OBJ_NULL) {
            continue;
        }
        // A __dir__ that comes with its self replaces the whole scan, and as it is tried first the
        // list is still empty. Without a self, as for a plain function, it is only listed like any
        // other name.
        if (q == OV_QSTR___dir__ && dest[1] != OV_OBJ_NULL) {
            return ov_call_method_n_kw(0, 0, dest);
        }
        ov_obj_list_append(list, OV_OBJ_NEW_QSTR(q));
    }
    return list;
}
static OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(builtin_dir_obj, 0, 1, builtin_dir);

static ov_obj_t builtin_repr(ov_obj_t o) {
    vstr_t vstr;
    ov_print_t print;
    // Ties print to the buffer, so the printing code that serves the console builds the string
    // here. 16 is only the starting size; the buffer grows as needed.
    vstr_init_print(&vstr, 16, &print);
    ov_obj_print_helper(&print, o, PRINT_REPR);
    return ov_obj_new_str_from_utf8_vstr(&vstr);
}
static OV_DEFINE_CONST_FUN_OBJ_1(builtin_repr_obj, builtin_repr);

// Registers the core's length function directly, with no wrapper between.
static OV_DEFINE_CONST_FUN_OBJ_1(builtin_len_obj, ov_obj_len);

// ---- print ------------------------------------------------------------------------------------

static void stream_print_strn(void *data, const char *str, size_t len) {
    int err;
    ov_stream_write_exactly((ov_obj_t)(uintptr_t)data, str, len, &err);
}

// Chooses an output callback first, then writes arguments, separators and end through it, so the
// console and a file share one path.
static ov_obj_t builtin_print(size_t n_args, const ov_obj_t *args, ov_map_t *kw_args) {
    static const ov_arg_t allowed[] = {
        {OV_QSTR_sep, OV_ARG_KW_ONLY | OV_ARG_OBJ, {.u_rom_obj = OV_ROM_QSTR(OV_QSTR__space_)}},
        {OV_QSTR_end, OV_ARG_KW_ONLY | OV_ARG_OBJ, {.u_rom_obj = OV_ROM_QSTR(OV_QSTR__0x0a_)}},
        {OV_QSTR_flush, OV_ARG_KW_ONLY | OV_ARG_BOOL, {.u_bool = false}},
        {OV_QSTR_file, OV_ARG_KW_ONLY | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
    };
    ov_arg_val_t vals[OV_ARRAY_SIZE(allowed)];
    ov_arg_parse_all(0, args, kw_args, OV_ARRAY_SIZE(allowed), allowed, vals);
    size_t sep_len = 1, end_len = 1;
    // Used when sep or end is None. An omitted keyword arrives as the default string from the
    // table and takes the same path as one passed by the program.
    const char *sep = " ", *end = "\n";
    if (vals[0].u_obj != ov_const_none) {
        if (!ov_obj_is_str(vals[0].u_obj)) {
            ov_raise_TypeError(NULL);
        }
        // The length is kept with the pointer, so a separator holding null bytes is written whole,
        // and an empty one writes nothing.
        sep = ov_obj_str_get_data(vals[0].u_obj, &sep_len);
    }
    if (vals[1].u_obj != ov_const_none) {
        if (!ov_obj_is_str(vals[1].u_obj)) {
            ov_raise_TypeError(NULL);
        }
        end = ov_obj_str_get_data(vals[1].u_obj, &end_len);
    }
    ov_obj_t file = vals[3].u_obj;
    ov_print_t file_print;
    const ov_print_t *print = &ov_sys_stdout_print;
    if (file != OV_OBJ_NULL && file != ov_const_none) {
        // Checked before anything is written, so an object that is not a writable stream raises
        // with no partial output.
        ov_get_stream_raise(file, OV_STREAM_OP_WRITE);
        // file_print is filled only on this branch and lives on the stack, which is enough because
        // print is not used after this call.
        file_print = {(void *)(uintptr_t)file, stream_print_strn};
        print = &file_print;
    }
    for (size_t i = 0; i < n_args; i++) {
        // Written before each argument but the first, so there is no trailing separator. With no
        // arguments only end is written.
        if (i > 0) {
            print->print_strn(print->data, sep, sep_len);
        }
        ov_obj_print_helper(print, args[i], PRINT_STR);
    }
    print->print_strn(print->data, end, end_len);
    // The pointer comparison tells whether a file was given, and so that file is a real object.
    // flush=True without a file does nothing more here.
    if (vals[2].u_bool && print == &file_print) {
        ov_obj_t dest[2];
        ov_load_method_maybe(file, OV_QSTR_flush, dest);
        // A stream without a flush method is accepted, and the flush is then left out.
        if (dest[0] != OV_OBJ_NULL) {
            ov_call_method_n_kw(0, 0, dest);
        }
    }
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_KW(builtin_print_obj, 0, builtin_print);

// ---- The table ----------------------------------------------------------------------------------

#define BUILTIN_EXC_ENTRY(name, qname, base) {OV_ROM_QSTR(qname), OV_ROM_PTR(&ov_type_##name)},

// input() reads through the console's line editor, outside the core; a build without the
// console (a fuzzer, a core test) has no input.
OV_DECLARE_CONST_FUN_OBJ_VAR_BETWEEN(ov_builtin_input_obj) __attribute__((weak));
// open() belongs to the filesystem layer, which a core-only build lacks.
OV_DECLARE_CONST_FUN_OBJ_KW(ov_builtin_open_obj) __attribute__((weak));

// Constant rows of interned name and object address, so nothing is built at start-up. A new
// builtin needs its function object defined above and a row here. Types stand in the table
// themselves, so int(x) calls the type directly. The exception rows come from the
// OV_EXCEPTION_TYPES list and follow it; BaseException has its own row. A weak object that the
// build does not define has a null address in its row.
static const ov_rom_map_elem_t ov_module_builtins_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_builtins)},
    {OV_ROM_QSTR(OV_QSTR___build_class__), OV_ROM_PTR(&builtin___build_class___obj)},
    {OV_ROM_QSTR(OV_QSTR___import__), OV_ROM_PTR(&ov_builtin___import___obj)},
    {OV_ROM_QSTR(OV_QSTR___repl_print__), OV_ROM_PTR(&builtin___repl_print___obj)},

    {OV_ROM_QSTR(OV_QSTR_bool), OV_ROM_PTR(&ov_type_bool)},
    {OV_ROM_QSTR(OV_QSTR_bytes), OV_ROM_PTR(&ov_type_bytes)},
    {OV_ROM_QSTR(OV_QSTR_bytearray), OV_ROM_PTR(&ov_type_bytearray)},
    {OV_ROM_QSTR(OV_QSTR_complex), OV_ROM_PTR(&ov_type_complex)},
    {OV_ROM_QSTR(OV_QSTR_dict), OV_ROM_PTR(&ov_type_dict)},
    {OV_ROM_QSTR(OV_QSTR_enumerate), OV_ROM_PTR(&ov_type_enumerate)},
    {OV_ROM_QSTR(OV_QSTR_filter), OV_ROM_PTR(&ov_type_filter)},
    {OV_ROM_QSTR(OV_QSTR_float), OV_ROM_PTR(&ov_type_float)},
    {OV_ROM_QSTR(OV_QSTR_frozenset), OV_ROM_PTR(&ov_type_frozenset)},
    {OV_ROM_QSTR(OV_QSTR_int), OV_ROM_PTR(&ov_type_int)},
    {OV_ROM_QSTR(OV_QSTR_list), OV_ROM_PTR(&ov_type_list)},
    {OV_ROM_QSTR(OV_QSTR_map), OV_ROM_PTR(&ov_type_map)},
    {OV_ROM_QSTR(OV_QSTR_memoryview), OV_ROM_PTR(&ov_type_memoryview)},
    {OV_ROM_QSTR(OV_QSTR_object), OV_ROM_PTR(&ov_type_object)},
    {OV_ROM_QSTR(OV_QSTR_property), OV_ROM_PTR(&ov_type_property)},
    {OV_ROM_QSTR(OV_QSTR_range), OV_ROM_PTR(&ov_type_range)},
    {OV_ROM_QSTR(OV_QSTR_reversed), OV_ROM_PTR(&ov_type_reversed)},
    {OV_ROM_QSTR(OV_QSTR_set), OV_ROM_PTR(&ov_type_set)},
    {OV_ROM_QSTR(OV_QSTR_slice), OV_ROM_PTR(&ov_type_slice)},
    {OV_ROM_QSTR(OV_QSTR_str), OV_ROM_PTR(&ov_type_str)},
    {OV_ROM_QSTR(OV_QSTR_super), OV_ROM_PTR(&ov_type_super)},
    {OV_ROM_QSTR(OV_QSTR_tuple), OV_ROM_PTR(&ov_type_tuple)},
    {OV_ROM_QSTR(OV_QSTR_type), OV_ROM_PTR(&ov_type_type)},
    {OV_ROM_QSTR(OV_QSTR_zip), OV_ROM_PTR(&ov_type_zip)},
    {OV_ROM_QSTR(OV_QSTR_classmethod), OV_ROM_PTR(&ov_type_classmethod)},
    {OV_ROM_QSTR(OV_QSTR_staticmethod), OV_ROM_PTR(&ov_type_staticmethod)},

    {OV_ROM_QSTR(OV_QSTR_Ellipsis), OV_ROM_PTR(&ov_const_ellipsis_obj)},
    {OV_ROM_QSTR(OV_QSTR_NotImplemented), OV_ROM_PTR(&ov_const_notimplemented_obj)},

    {OV_ROM_QSTR(OV_QSTR_abs), OV_ROM_PTR(&builtin_abs_obj)},
    {OV_ROM_QSTR(OV_QSTR_all), OV_ROM_PTR(&builtin_all_obj)},
    {OV_ROM_QSTR(OV_QSTR_any), OV_ROM_PTR(&builtin_any_obj)},
    {OV_ROM_QSTR(OV_QSTR_bin), OV_ROM_PTR(&builtin_bin_obj)},
    {OV_ROM_QSTR(OV_QSTR_callable), OV_ROM_PTR(&builtin_callable_obj)},
    {OV_ROM_QSTR(OV_QSTR_compile), OV_ROM_PTR(&ov_builtin_compile_obj)},
    {OV_ROM_QSTR(OV_QSTR_chr), OV_ROM_PTR(&builtin_chr_obj)},
    {OV_ROM_QSTR(OV_QSTR_delattr), OV_ROM_PTR(&builtin_delattr_obj)},
    {OV_ROM_QSTR(OV_QSTR_dir), OV_ROM_PTR(&builtin_dir_obj)},
    {OV_ROM_QSTR(OV_QSTR_divmod), OV_ROM_PTR(&builtin_divmod_obj)},
    {OV_ROM_QSTR(OV_QSTR_eval), OV_ROM_PTR(&ov_builtin_eval_obj)},
    {OV_ROM_QSTR(OV_QSTR_exec), OV_ROM_PTR(&ov_builtin_exec_obj)},
    {OV_ROM_QSTR(OV_QSTR_getattr), OV_ROM_PTR(&builtin_getattr_obj)},
    {OV_ROM_QSTR(OV_QSTR_setattr), OV_ROM_PTR(&builtin_setattr_obj)},
    {OV_ROM_QSTR(OV_QSTR_globals), OV_ROM_PTR(&builtin_globals_obj)},
    {OV_ROM_QSTR(OV_QSTR_hasattr), OV_ROM_PTR(&builtin_hasattr_obj)},
    {OV_ROM_QSTR(OV_QSTR_hash), OV_ROM_PTR(&builtin_hash_obj)},
    {OV_ROM_QSTR(OV_QSTR_help), OV_ROM_PTR(&ov_builtin_help_obj)},
    {OV_ROM_QSTR(OV_QSTR_hex), OV_ROM_PTR(&builtin_hex_obj)},
    {OV_ROM_QSTR(OV_QSTR_id), OV_ROM_PTR(&builtin_id_obj)},
    {OV_ROM_QSTR(OV_QSTR_input), OV_ROM_PTR(&ov_builtin_input_obj)},
    {OV_ROM_QSTR(OV_QSTR_isinstance), OV_ROM_PTR(&ov_builtin_isinstance_obj)},
    {OV_ROM_QSTR(OV_QSTR_issubclass), OV_ROM_PTR(&ov_builtin_issubclass_obj)},
    {OV_ROM_QSTR(OV_QSTR_iter), OV_ROM_PTR(&builtin_iter_obj)},
    {OV_ROM_QSTR(OV_QSTR_len), OV_ROM_PTR(&builtin_len_obj)},
    {OV_ROM_QSTR(OV_QSTR_locals), OV_ROM_PTR(&builtin_locals_obj)},
    {OV_ROM_QSTR(OV_QSTR_max), OV_ROM_PTR(&builtin_max_obj)},
    {OV_ROM_QSTR(OV_QSTR_min), OV_ROM_PTR(&builtin_min_obj)},
    {OV_ROM_QSTR(OV_QSTR_next), OV_ROM_PTR(&ov_builtin_next_obj)},
    {OV_ROM_QSTR(OV_QSTR_oct), OV_ROM_PTR(&builtin_oct_obj)},
    {OV_ROM_QSTR(OV_QSTR_open), OV_ROM_PTR(&ov_builtin_open_obj)},
    {OV_ROM_QSTR(OV_QSTR_ord), OV_ROM_PTR(&builtin_ord_obj)},
    {OV_ROM_QSTR(OV_QSTR_pow), OV_ROM_PTR(&builtin_pow_obj)},
    {OV_ROM_QSTR(OV_QSTR_print), OV_ROM_PTR(&builtin_print_obj)},
    {OV_ROM_QSTR(OV_QSTR_repr), OV_ROM_PTR(&builtin_repr_obj)},
    {OV_ROM_QSTR(OV_QSTR_round), OV_ROM_PTR(&builtin_round_obj)},
    {OV_ROM_QSTR(OV_QSTR_sorted), OV_ROM_PTR(&builtin_sorted_obj)},
    {OV_ROM_QSTR(OV_QSTR_sum), OV_ROM_PTR(&builtin_sum_obj)},

    {OV_ROM_QSTR(OV_QSTR_BaseException), OV_ROM_PTR(&ov_type_BaseException)},
    OV_EXCEPTION_TYPES(BUILTIN_EXC_ENTRY)
};

static OV_DEFINE_CONST_DICT(ov_module_builtins_globals, ov_module_builtins_globals_table);

// The cast only fits the dictionary to the field's non-const pointer type; the dictionary remains
// constant data.
const ov_obj_module_t ov_module_builtins = {
    {&ov_type_module},
    (ov_obj_dict_t *)&ov_module_builtins_globals,
};
