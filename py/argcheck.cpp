// Argument checking for native callables: the count check of a signature word, the parser
// of positional and keyword arguments against a table of specifications, and the validators
// every binding uses for ranges, lengths and types.
#include "py/runtime.h"

// Checks what a native callable was given before its body uses it. The count check reads the
// limits from a packed signature word; the table parser fills one output slot per specification,
// from positionals first, then keywords, then defaults; the validators test a single value and
// hand it back unchanged or converted, so they can be used inline. Failures leave through a raise
// call that names the problem, and the code after such a call relies on it not returning. Nothing
// is kept between calls.
void ov_arg_check_num_sig(size_t n_args, size_t n_kw, uint32_t sig) {
    size_t n_args_min = OV_OBJ_FUN_SIG_MIN(sig);
    size_t n_args_max = OV_OBJ_FUN_SIG_MAX(sig);
    if (n_kw > 0 && !OV_OBJ_FUN_SIG_TAKES_KW(sig)) {
        ov_raise_TypeError(OV_ERROR_TEXT("function doesn't take keyword arguments"));
    }
    // A fixed count gets the exact-number message; with a range, the shortfall and the excess are
    // told apart.
    if (n_args_min == n_args_max) {
        if (n_args != n_args_min) {
            ov_raise_TypeError_varg(OV_ERROR_TEXT("function takes %d positional arguments but %d were given"),
                (int)n_args_min, (int)n_args);
        }
    } else if (n_args < n_args_min) {
        // Reports how many are lacking, not how many came: with a minimum of 3 and 1 given, it
        // says 2.
        ov_raise_TypeError_varg(OV_ERROR_TEXT("function missing %d required positional arguments"),
            (int)(n_args_min - n_args));
    } else if (n_args > n_args_max) {
        ov_raise_TypeError_varg(OV_ERROR_TEXT("function expected at most %d arguments, got %d"),
            (int)n_args_max, (int)n_args);
    }
}

// Slot i of out_vals belongs to allowed[i], so out_vals needs room for n_allowed entries. A null
// kws means no keywords. The two counters record what was consumed, and any surplus is detected
// after the loop. Slots may already be written when an error is raised.
void ov_arg_parse_all(size_t n_pos, const ov_obj_t *pos, ov_map_t *kws, size_t n_allowed,
    const ov_arg_t *allowed, ov_arg_val_t *out_vals) {
    size_t pos_found = 0, kws_found = 0;
    for (size_t i = 0; i < n_allowed; i++) {
        ov_obj_t given;
        if (i < n_pos) {
            // A positional that reaches a keyword-only entry is one too many, so it shares the
            // error below.
            if (allowed[i].flags & OV_ARG_KW_ONLY) {
                goto extra_positional;
            }
            pos_found++;
            given = pos[i];
        } else {
            ov_map_elem_t *kw = nullptr;
            if (kws != nullptr) {
                kw = ov_map_lookup(kws, OV_OBJ_NEW_QSTR(allowed[i].qst), OV_MAP_LOOKUP);
            }
            if (kw == nullptr) {
                if (allowed[i].flags & OV_ARG_REQUIRED) {
                    ov_raise_TypeError_varg(OV_ERROR_TEXT("'%q' argument required"), (qstr)allowed[i].qst);
                }
                // The default skips the conversion switch, so the table must already hold it in
                // the union member that the callee will read.
                out_vals[i] = allowed[i].defval;
                continue;
            }
            kws_found++;
            given = kw->value;
        }
        switch (allowed[i].flags & OV_ARG_KIND_MASK) {
            case OV_ARG_BOOL:
                out_vals[i].u_bool = ov_obj_is_true(given);
                break;
            case OV_ARG_INT:
                out_vals[i].u_int = ov_obj_get_int(given);
                break;
            // Any other kind is passed on as the raw object, leaving its type check to the callee.
            default:
                out_vals[i].u_obj = given;
                break;
        }
    }
    // The loop stops at n_allowed, so with 2 specifications and 3 positionals pos_found ends at 2
    // and the third is caught here.
    if (pos_found < n_pos) {
    extra_positional:
        ov_raise_TypeError(OV_ERROR_TEXT("extra positional arguments given"));
    }
    if (kws != nullptr && kws_found < kws->used) {
        // Name the first keyword that matches no parameter past the positionals (a keyword
        // naming a parameter that was also given positionally is reported the same way).
        for (size_t slot = 0; slot < kws->alloc; slot++) {
            if (!ov_map_slot_is_filled(kws, slot)) {
                continue;
            }
            ov_obj_t key = kws->table[slot].key;
            bool matched = false;
            // Starting at n_pos matters: with parameters a and b, one positional and a keyword a,
            // the search sees only b and reports a.
            for (size_t i = n_pos; i < n_allowed; i++) {
                if (OV_OBJ_NEW_QSTR(allowed[i].qst) == key) {
                    matched = true;
                    break;
                }
            }
            if (!matched) {
                // The message needs an interned name, and a key may be a string object that is not
                // interned yet.
                qstr q = ov_obj_is_qstr(key) ? OV_OBJ_QSTR_VALUE(key) : ov_obj_str_get_qstr(key);
                ov_raise_TypeError_varg(OV_ERROR_TEXT("unexpected keyword argument '%q'"), q);
            }
        }
        // Reached when each key matches a parameter but fewer were consumed than the map holds, as
        // when one key fills two slots.
        ov_raise_TypeError(OV_ERROR_TEXT("extra keyword arguments given"));
    }
}

void ov_arg_parse_all_kw_array(size_t n_pos, size_t n_kw, const ov_obj_t *args, size_t n_allowed,
    const ov_arg_t *allowed, ov_arg_val_t *out_vals) {
    ov_map_t kw_args;
    // The keywords follow the positionals as key and value pairs, so args must hold n_pos + 2 *
    // n_kw entries. With n_pos 2 and n_kw 1, args[2] is the key and args[3] its value.
    ov_map_init_fixed_table(&kw_args, n_kw, (const ov_rom_map_elem_t *)(args + n_pos));
    ov_arg_parse_all(n_pos, args, &kw_args, n_allowed, allowed, out_vals);
}

// ---- Validators -----------------------------------------------------------------------------

ov_int_t ov_arg_validate_int_min(ov_int_t i, ov_int_t min, qstr arg_name) {
    if (i < min) {
        ov_raise_ValueError_varg(OV_ERROR_TEXT("%q must be >= %d"), arg_name, (int)min);
    }
    return i;
}

// Both bounds are inclusive: 0 to 255 accepts 0 and 255 and rejects 256.
ov_int_t ov_arg_validate_int_range(ov_int_t i, ov_int_t min, ov_int_t max, qstr arg_name) {
    if (i < min || i > max) {
        ov_raise_ValueError_varg(OV_ERROR_TEXT("%q must be %d-%d"), arg_name, (int)min, (int)max);
    }
    return i;
}

ov_float_t ov_arg_validate_float_range(ov_float_t f, ov_int_t min, ov_int_t max, qstr arg_name) {
    // A NaN fails both comparisons' positive form, so it is rejected too.
    if (!(f >= (ov_float_t)min && f <= (ov_float_t)max)) {
        ov_raise_ValueError_varg(OV_ERROR_TEXT("%q must be %d-%d"), arg_name, (int)min, (int)max);
    }
    return f;
}

// Uses the conversion that reports failure instead of raising, so that the error can name the
// argument and its actual type.
ov_float_t ov_arg_validate_type_float(ov_obj_t obj, qstr arg_name) {
    ov_float_t f;
    if (!ov_obj_get_float_maybe(obj, &f)) {
        ov_raise_TypeError_varg(OV_ERROR_TEXT("%q must be of type %q, not %q"), arg_name, (qstr)OV_QSTR_float,
            (qstr)ov_obj_get_type_qstr(obj));
    }
    return f;
}

// The type is checked first, so a non-number gives a TypeError and a number out of bounds a
// ValueError.
ov_float_t ov_arg_validate_obj_float_range(ov_obj_t obj, ov_int_t min, ov_int_t max, qstr arg_name) {
    return ov_arg_validate_float_range(ov_arg_validate_type_float(obj, arg_name), min, max, arg_name);
}

// OV_OBJ_NULL stands for an omitted argument here; the default then goes through the same sign
// check as a given value.
ov_float_t ov_arg_validate_obj_float_non_negative(ov_obj_t obj, ov_float_t default_for_null, qstr arg_name) {
    ov_float_t f = default_for_null;
    if (obj != OV_OBJ_NULL) {
        f = ov_arg_validate_type_float(obj, arg_name);
    }
    // Written as a negated comparison so that NaN is rejected; zero passes.
    if (!(f >= (ov_float_t)0)) {
        ov_raise_ValueError_varg(OV_ERROR_TEXT("%q must be >= %d"), arg_name, 0);
    }
    return f;
}

size_t ov_arg_validate_length_range(size_t length, size_t min, size_t max, qstr arg_name) {
    if (length < min || length > max) {
        ov_raise_ValueError_varg(OV_ERROR_TEXT("%q length must be %d-%d"), arg_name, (int)min, (int)max);
    }
    return length;
}

// A minimum of 1 rejects empty input.
size_t ov_arg_validate_length_min(size_t length, size_t min, qstr arg_name) {
    if (length < min) {
        ov_raise_ValueError_varg(OV_ERROR_TEXT("%q length must be >= %d"), arg_name, (int)min);
    }
    return length;
}

size_t ov_arg_validate_length(size_t length, size_t required, qstr arg_name) {
    if (length != required) {
        ov_raise_ValueError_varg(OV_ERROR_TEXT("%q length must be %d"), arg_name, (int)required);
    }
    return length;
}

// The upper bound is itself a valid index, so a sequence of 5 items needs max 4. Failure is an
// IndexError, unlike the other range checks.
ov_int_t ov_arg_validate_index_range(ov_int_t index, ov_int_t min, ov_int_t max, qstr arg_name) {
    if (index < min || index > max) {
        ov_raise_IndexError_varg(OV_ERROR_TEXT("%q out of range"), arg_name);
    }
    return index;
}

// By the object's type, so that interned strings (no object of their own) count as str.
ov_obj_t ov_arg_validate_type(ov_obj_t obj, const ov_obj_type_t *type, qstr arg_name) {
    if (ov_obj_get_type(obj) != type) {
        ov_raise_TypeError_varg(OV_ERROR_TEXT("%q must be of type %q, not %q"), arg_name, (qstr)type->name,
            (qstr)ov_obj_get_type_qstr(obj));
    }
    return obj;
}

// None comes back as it is, so the caller must test for it before using the object as the given
// type.
ov_obj_t ov_arg_validate_type_or_none(ov_obj_t obj, const ov_obj_type_t *type, qstr arg_name) {
    if (obj != ov_const_none && ov_obj_get_type(obj) != type) {
        ov_raise_TypeError_varg(OV_ERROR_TEXT("%q must be of type %q or %q, not %q"), arg_name, (qstr)type->name,
            (qstr)OV_QSTR_None, (qstr)ov_obj_get_type_qstr(obj));
    }
    return obj;
}

ov_int_t ov_arg_validate_type_int(ov_obj_t obj, qstr arg_name) {
    ov_int_t i;
    if (!ov_obj_get_int_maybe(obj, &i)) {
        ov_raise_TypeError_varg(OV_ERROR_TEXT("%q must be of type %q, not %q"), arg_name, (qstr)OV_QSTR_int,
            (qstr)ov_obj_get_type_qstr(obj));
    }
    return i;
}

void ov_arg_error_invalid(qstr arg_name) {
    ov_raise_ValueError_varg(OV_ERROR_TEXT("Invalid %q"), arg_name);
}

void ov_arg_error_unimpl_kw(void) {
    ov_raise_NotImplementedError(OV_ERROR_TEXT("keyword argument(s) not implemented - use normal args instead"));
}
