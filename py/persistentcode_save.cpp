// Writing compiled module files, for the host cross-compiler: the layout the loader reads,
// with names below the static-name count written by id.
#include <stdio.h>
#include <string.h>

#include "py/bc.h"
#include "py/bcverify.h"
#include "py/misc.h"
#include "py/objexcept.h"
#include "py/parsenum.h"
#include "py/persistentcode.h"
#include "py/qstr.h"
#include "py/runtime.h"
#include "py/stackctrl.h"

static void save_bytes(const ov_print_t *print, const void *data, size_t len) {
    print->print_strn(print->data, (const char *)data, len);
}

static void save_byte(const ov_print_t *print, uint8_t b) {
    save_bytes(print, &b, 1);
}

static void save_uint(const ov_print_t *print, size_t val) {
    uint8_t buf[8];
    uint8_t *p = buf + sizeof(buf);
    *--p = val & 0x7f;
    for (val >>= 7; val != 0; val >>= 7) {
        *--p = 0x80 | (val & 0x7f);
    }
    save_bytes(print, p, (size_t)(buf + sizeof(buf) - p));
}

static void save_qstr(const ov_print_t *print, qstr q) {
    if (q < OV_STATIC_QSTR_COUNT) {
        save_uint(print, q << 1 | 1);
        return;
    }
    size_t len;
    const byte *data = qstr_data(q, &len);
    save_uint(print, len << 1);
    save_bytes(print, data, len);
    save_byte(print, 0);
}

static void save_counted(const ov_print_t *print, uint8_t kind, const char *data, size_t len, bool terminated) {
    save_byte(print, kind);
    save_uint(print, len);
    save_bytes(print, data, len);
    if (terminated) {
        save_byte(print, 0);
    }
}

static bool same_float(ov_float_t a, ov_float_t b) {
    return memcmp(&a, &b, sizeof(a)) == 0;
}

// The text of a float that the board's own decimal parser reads back to the same bits: the
// shortest of a few precisions that does. buf holds at least 40 bytes.
static size_t float_text(char *buf, ov_float_t f, const char *suffix) {
    for (int prec = 6; prec <= 10; ++prec) {
        int n = snprintf(buf, 40, "%.*g%s", prec, (double)f, suffix);
        ov_obj_t back = ov_parse_num_decimal(buf, (size_t)n, *suffix != 0, false, nullptr);
        ov_float_t real = 0;
        ov_float_t imag = 0;
        if (*suffix != 0) {
            ov_obj_complex_get(back, &real, &imag);
        } else {
            imag = ov_obj_float_get(back);
        }
        if (same_float(imag, f) && same_float(real, 0)) {
            return (size_t)n;
        }
    }
    ov_raise_ValueError(OV_ERROR_TEXT("can't save constant"));
}

static void save_obj(const ov_print_t *print, ov_obj_t o) {
    OV_STACK_CHECK();
    char buf[40];
    if (o == ov_const_none) {
        save_byte(print, OV_PERSISTENT_OBJ_NONE);
    } else if (o == ov_const_false) {
        save_byte(print, OV_PERSISTENT_OBJ_FALSE);
    } else if (o == ov_const_true) {
        save_byte(print, OV_PERSISTENT_OBJ_TRUE);
    } else if (o == OV_OBJ_FROM_PTR(&ov_const_ellipsis_obj)) {
        save_byte(print, OV_PERSISTENT_OBJ_ELLIPSIS);
    } else if (ov_obj_is_str(o) || ov_obj_is_type(o, &ov_type_bytes)) {
        size_t len;
        const char *data = ov_obj_str_get_data(o, &len);
        save_counted(print, ov_obj_is_str(o) ? OV_PERSISTENT_OBJ_STR : OV_PERSISTENT_OBJ_BYTES, data, len, true);
    } else if (ov_obj_is_small_int(o)) {
        int n = snprintf(buf, sizeof(buf), "%ld", (long)OV_OBJ_SMALL_INT_VALUE(o));
        save_counted(print, OV_PERSISTENT_OBJ_INT, buf, (size_t)n, false);
    } else if (ov_obj_is_type(o, &ov_type_int)) {
        vstr_t vstr;
        ov_print_t vp;
        vstr_init_print(&vstr, 16, &vp);
        ov_obj_print_helper(&vp, o, PRINT_STR);
        save_counted(print, OV_PERSISTENT_OBJ_INT, vstr_str(&vstr), vstr_len(&vstr), false);
        vstr_clear(&vstr);
    } else if (ov_obj_is_float(o)) {
        size_t n = float_text(buf, ov_obj_float_get(o), "");
        save_counted(print, OV_PERSISTENT_OBJ_FLOAT, buf, n, false);
    } else if (ov_obj_is_type(o, &ov_type_complex)) {
        ov_float_t real;
        ov_float_t imag;
        ov_obj_complex_get(o, &real, &imag);
        if (!same_float(real, 0)) {
            // Literals are imaginary; the compiler does not fold complex sums.
            ov_raise_ValueError(OV_ERROR_TEXT("can't save constant"));
        }
        size_t n = float_text(buf, imag, "j");
        save_counted(print, OV_PERSISTENT_OBJ_COMPLEX, buf, n, false);
    } else if (ov_obj_is_type(o, &ov_type_tuple)) {
        size_t len;
        ov_obj_t *items;
        ov_obj_tuple_get(o, &len, &items);
        save_byte(print, OV_PERSISTENT_OBJ_TUPLE);
        save_uint(print, len);
        for (size_t i = 0; i < len; ++i) {
            save_obj(print, items[i]);
        }
    } else {
        ov_raise_ValueError(OV_ERROR_TEXT("can't save constant"));
    }
}

// A block is written with the frame the loader's flow check proves it needs, which may be
// larger than the compiler's count: a finally entered by a return or an unwind holds two
// slots of state, not one.
static void save_raw_code(const ov_print_t *print, const ov_raw_code_t *rc, int n_free) {
    OV_STACK_CHECK();
    int *child_free = m_new(int, OV_MAX((size_t)rc->n_children, (size_t)1));
    size_t needed = ov_bc_flow_n_state(rc->fun_data, rc->fun_data_len, rc->n_children, n_free, child_free);
    if (needed == 0) {
        // The loader would refuse the file (async with is the one construct it cannot prove
        // safe): say so now rather than at import.
        ov_raise_ValueError(OV_ERROR_TEXT("can't save code the loader can't check"));
    }
    const uint8_t *rest = rc->fun_data;
    ov_bc_signature_t sig;
    ov_bc_decode_signature(&rest, &sig);
    size_t old_sig_len = (size_t)(rest - rc->fun_data);
    uint8_t grown[40]; // six counts of up to 32 bits
    const uint8_t *sig_bytes = rc->fun_data;
    size_t sig_len = old_sig_len;
    if (needed > sig.n_state) {
        sig.n_state = needed;
        sig_len = ov_bc_encode_signature(grown, &sig);
        sig_bytes = grown;
    }
    size_t len = rc->fun_data_len - old_sig_len + sig_len;
    size_t kind_len = len << 3 | (rc->n_children != 0 ? 4 : 0);
    save_uint(print, kind_len);
    save_bytes(print, sig_bytes, sig_len);
    save_bytes(print, rest, rc->fun_data_len - old_sig_len);
    if (rc->n_children != 0) {
        save_uint(print, rc->n_children);
        for (size_t i = 0; i < rc->n_children; ++i) {
            save_raw_code(print, rc->children[i], child_free[i]);
        }
    }
    m_free(child_free);
}

void ov_raw_code_save(const ov_compiled_module_t *cm, const ov_print_t *print) {
    static const uint8_t header[4] = {OV_PERSISTENT_MAGIC, OV_PERSISTENT_VERSION, 0, OV_PERSISTENT_SMALL_INT_BITS};
    save_bytes(print, header, sizeof(header));
    save_uint(print, cm->n_qstr);
    save_uint(print, cm->n_obj);
    const ov_module_constants_t *constants = &cm->context->constants;
    for (size_t i = 0; i < cm->n_qstr; ++i) {
        save_qstr(print, constants->qstr_table[i]);
    }
    for (size_t i = 0; i < cm->n_obj; ++i) {
        save_obj(print, constants->obj_table[i]);
    }
    save_raw_code(print, cm->rc, 0);
}
