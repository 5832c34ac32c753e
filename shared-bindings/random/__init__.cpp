// The random module: argument checking and the module table; the generator is in
// shared-module/random.
#include "py/runtime.h"
#include "shared-bindings/random/__init__.h"

// Checks and converts Python arguments, then draws from the one generator behind the
// common_hal_random calls; its state is shared, so a draw by one function changes what the next
// one returns. randrange() and randint() meet in randrange_checked(), which turns a range into a
// count of values, and choice() draws an index in the same way. Empty ranges and empty sequences
// raise before the generator is asked.
static ov_obj_t random_seed(ov_obj_t seed_in) {
    common_hal_random_seed((uint32_t)ov_obj_get_int_truncated(seed_in));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(random_seed_obj, random_seed);

static ov_obj_t random_getrandbits(ov_obj_t k_in) {
    ov_int_t k = ov_obj_get_int(k_in);
    if (k < 0 || k > 32) {
        ov_raise_ValueError(NULL);
    }
    // Zero bits is answered here because the generator takes 1 to 32; the sequence does not
    // advance.
    if (k == 0) {
        return OV_OBJ_NEW_SMALL_INT(0);
    }
    // All 32 bits may be set, as in 0xFFFFFFFF, so the result is built as unsigned.
    return ov_obj_new_int_from_uint(common_hal_random_getrandbits((uint8_t)k));
}
static OV_DEFINE_CONST_FUN_OBJ_1(random_getrandbits_obj, random_getrandbits);

// Draws from the checked range [start, stop) by step; all arithmetic is 64-bit, so no span of
// machine integers overflows.
static ov_obj_t randrange_checked(int64_t start, int64_t stop, int64_t step) {
    // Rounds a partial last step up to a whole value: 0 to 10 by 3 gives 12 / 3 = 4 values (0, 3,
    // 6, 9), and 10 to 0 by -3 gives -12 / -3 = 4 (10, 7, 4, 1). A step pointing away from stop
    // gives zero or less.
    int64_t n = step > 0 ? (stop - start + step - 1) / step : (stop - start + step + 1) / step;
    if (n <= 0) {
        ov_raise_ValueError(OV_ERROR_TEXT("invalid step"));
    }
    return ov_obj_new_int_from_ll(common_hal_random_randrange(start, step, (uint32_t)n));
}

static ov_obj_t random_randrange(size_t n_args, const ov_obj_t *args) {
    int64_t start = 0, stop, step = 1;
    if (n_args == 1) {
        stop = ov_obj_get_int(args[0]);
    } else {
        start = ov_obj_get_int(args[0]);
        stop = ov_obj_get_int(args[1]);
    }
    // With a step, either direction may be right, so an unreachable stop is left for
    // randrange_checked() to reject.
    if (n_args == 3) {
        step = ov_obj_get_int(args[2]);
        if (step == 0) {
            ov_raise_ValueError_varg(OV_ERROR_TEXT("%q step cannot be zero"), OV_QSTR_randrange);
        }
    } else if (start >= stop) {
        ov_raise_ValueError(OV_ERROR_TEXT("stop not reachable from start"));
    }
    return randrange_checked(start, stop, step);
}
static OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(random_randrange_obj, 1, 3, random_randrange);

static ov_obj_t random_randint(ov_obj_t a_in, ov_obj_t b_in) {
    int64_t a = ov_obj_get_int(a_in);
    int64_t b = ov_obj_get_int(b_in);
    if (b < a) {
        ov_raise_ValueError(NULL);
    }
    // b itself can be drawn, so the open end is b + 1: randint(1, 6) has 6 values.
    return randrange_checked(a, b + 1, 1);
}
static OV_DEFINE_CONST_FUN_OBJ_2(random_randint_obj, random_randint);

static ov_obj_t random_choice(ov_obj_t seq) {
    ov_int_t len = ov_obj_get_int(ov_obj_len(seq));
    if (len == 0) {
        ov_raise_IndexError(OV_ERROR_TEXT("empty sequence"));
    }
    ov_obj_t index = ov_obj_new_int_from_ll(common_hal_random_randrange(0, 1, (uint32_t)len));
    return ov_obj_subscr(seq, index, OV_OBJ_SENTINEL);
}
static OV_DEFINE_CONST_FUN_OBJ_1(random_choice_obj, random_choice);

static ov_obj_t random_random(void) {
    return ov_obj_new_float(common_hal_random_random());
}
static OV_DEFINE_CONST_FUN_OBJ_0(random_random_obj, random_random);

static ov_obj_t random_uniform(ov_obj_t a_in, ov_obj_t b_in) {
    ov_float_t a = ov_obj_get_float(a_in);
    ov_float_t b = ov_obj_get_float(b_in);
    // a may exceed b: with 5, 1 and a draw of 0.25 the result is 5 - 1 = 4.
    return ov_obj_new_float(a + (b - a) * common_hal_random_random());
}
static OV_DEFINE_CONST_FUN_OBJ_2(random_uniform_obj, random_uniform);

static const ov_rom_map_elem_t random_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_random)},
    {OV_ROM_QSTR(OV_QSTR_seed), OV_ROM_PTR(&random_seed_obj)},
    {OV_ROM_QSTR(OV_QSTR_getrandbits), OV_ROM_PTR(&random_getrandbits_obj)},
    {OV_ROM_QSTR(OV_QSTR_randrange), OV_ROM_PTR(&random_randrange_obj)},
    {OV_ROM_QSTR(OV_QSTR_randint), OV_ROM_PTR(&random_randint_obj)},
    {OV_ROM_QSTR(OV_QSTR_choice), OV_ROM_PTR(&random_choice_obj)},
    {OV_ROM_QSTR(OV_QSTR_random), OV_ROM_PTR(&random_random_obj)},
    {OV_ROM_QSTR(OV_QSTR_uniform), OV_ROM_PTR(&random_uniform_obj)},
};
static OV_DEFINE_CONST_DICT(random_module_globals, random_module_globals_table);

const ov_obj_module_t ov_module_random = {{&ov_type_module}, (ov_obj_dict_t *)&random_module_globals};
