// The time module: monotonic clocks, interruptible sleep, and the calendar conversions between
// seconds since 1970 and struct_time. The board has no real-time clock, so there is no "now".
#include <math.h>

#include "py/runtime.h"
#include "shared-bindings/time/__init__.h"
#include "shared/timeutils/timeutils.h"

// Calendar conversions accept nothing before 2000-01-01 and nothing past 32-bit seconds.
#define TIME_FIRST_SECOND (946684800u)

// Binds the clocks, the sleep and the calendar conversions to Python through the constant table at
// the end. Clock readings come from the common_hal functions and only change unit or type here.
// localtime passes its argument through timestamp_arg, timeutils and struct_time_from_items in
// turn; mktime goes the other way, from nine items to seconds. Calls that need the current date
// end in raise_no_rtc.
static ov_obj_t time_monotonic(void) {
    // The count becomes a float before the division, so large readings lose precision: with a
    // 32-bit float, single milliseconds stay exact only up to 2^24 ms, about 4.7 hours.
    // monotonic_ns returns an integer instead.
    return ov_obj_new_float((ov_float_t)common_hal_time_monotonic_ms() / 1000.0f);
}
static OV_DEFINE_CONST_FUN_OBJ_0(time_monotonic_obj, time_monotonic);

static ov_obj_t time_monotonic_ns(void) {
    return ov_obj_new_int_from_ull(common_hal_time_monotonic_ns());
}
static OV_DEFINE_CONST_FUN_OBJ_0(time_monotonic_ns_obj, time_monotonic_ns);

static ov_obj_t time_sleep(ov_obj_t seconds_in) {
    ov_float_t seconds = ov_obj_get_float(seconds_in);
    // Written as a negated >= because comparisons with NaN are false: a plain "seconds < 0" would
    // let NaN through.
    if (!(seconds >= 0.0f)) { // negative, or NaN
        ov_raise_ValueError_varg(OV_ERROR_TEXT("%q must be >= %d"), OV_QSTR_seconds, 0);
    }
    // Adding 0.5 rounds to the nearest millisecond once the cast drops the fraction: 0.0014 s
    // gives 1.9 and sleeps 1 ms, 0.0016 s gives 2.1 and sleeps 2 ms. The cap is tested before the
    // cast, since converting a float too large for uint64_t is undefined.
    ov_float_t ms = seconds * 1000.0f + 0.5f;
    // Anything past 2^62 ms (infinity included) is as good as for ever.
    uint64_t whole = ms < 4.6e18f ? (uint64_t)ms : ((uint64_t)1 << 62);
    common_hal_time_delay_ms(whole);
    // A Ctrl-C or reload that ended the sleep is raised here, not some instructions later.
    ov_handle_pending(true);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(time_sleep_obj, time_sleep);

// Does not return, which is why time_time can end without a return statement.
OV_NORETURN static void raise_no_rtc(void) {
    ov_raise_RuntimeError(OV_ERROR_TEXT("RTC is not supported on this board"));
}

static ov_obj_t time_time(void) {
    raise_no_rtc();
}
static OV_DEFINE_CONST_FUN_OBJ_0(time_time_obj, time_time);

// The seconds argument of localtime: an int or a float, within the calendar's range.
static uint32_t timestamp_arg(ov_obj_t secs) {
    if (ov_obj_is_float(secs)) {
        // A float becomes an integer object first, so the range check below serves both kinds of
        // argument.
        secs = ov_obj_new_int_from_float(ov_obj_float_get(secs));
    } else if (!ov_obj_is_int(secs)) {
        ov_raise_TypeError_int_conversion(secs);
    }
    bool in_range;
    if (ov_obj_is_small_int(secs)) {
        // The cast keeps the comparison signed. Without it a 32-bit ov_int_t would be converted to
        // unsigned, and -1 would pass as 4294967295.
        in_range = OV_OBJ_SMALL_INT_VALUE(secs) >= (ov_int_t)TIME_FIRST_SECOND;
    } else {
        // Past 2^30: the big-integer comparisons decide.
        ov_obj_t past_last = ov_obj_new_int_from_ull((uint64_t)1 << 32);
        // The sign is tested because a large negative integer is also below 2^32. The limit is
        // exclusive: 4294967295 passes, 4294967296 raises OverflowError.
        in_range = ov_obj_int_sign(secs) > 0 && ov_obj_is_true(ov_binary_op(OV_BINARY_OP_LESS, secs, past_last));
    }
    if (!in_range) {
        ov_raise_msg(&ov_type_OverflowError, OV_ERROR_TEXT("timestamp out of range for platform time_t"));
    }
    return (uint32_t)ov_obj_int_get_uint_checked(secs);
}

static ov_obj_t time_localtime(size_t n_args, const ov_obj_t *args) {
    if (n_args == 0 || args[0] == ov_const_none) {
        raise_no_rtc();
    }
    timeutils_struct_time_t tm;
    timeutils_seconds_since_1970_to_struct_time(timestamp_arg(args[0]), &tm);
    // The order must match struct_time_fields, as attributes are found by position. The last item,
    // tm_isdst, is -1 for unknown.
    ov_obj_t items[9] = {
        ov_obj_new_int(tm.tm_year), ov_obj_new_int(tm.tm_mon), ov_obj_new_int(tm.tm_mday),
        ov_obj_new_int(tm.tm_hour), ov_obj_new_int(tm.tm_min), ov_obj_new_int(tm.tm_sec),
        ov_obj_new_int(tm.tm_wday), ov_obj_new_int(tm.tm_yday), ov_obj_new_int(-1),
    };
    return struct_time_from_items(items);
}
static OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(time_localtime_obj, 0, 1, time_localtime);

static ov_obj_t time_mktime(ov_obj_t t) {
    if (!ov_obj_is_type(t, &time_struct_time_type)) {
        ov_arg_validate_type(t, &ov_type_tuple, OV_QSTR_value);
    }
    size_t len;
    ov_obj_t *items;
    ov_obj_get_array(t, &len, &items);
    if (len != 9) {
        ov_raise_TypeError_varg(OV_ERROR_TEXT("function takes %d positional arguments but %d were given"), 9, (int)len);
    }
    ov_int_t year = ov_obj_get_int(items[0]);
    if (year < 2000) {
        ov_raise_msg_varg(&ov_type_OverflowError, OV_ERROR_TEXT("%q out of range"), OV_QSTR_tm_year);
    }
    // Only the first six items are used; the weekday, day of year and daylight flag must be
    // present but are not read.
    int64_t seconds = timeutils_mktime_1970(year, ov_obj_get_int(items[1]), ov_obj_get_int(items[2]),
        ov_obj_get_int(items[3]), ov_obj_get_int(items[4]), ov_obj_get_int(items[5]));
    return ov_obj_new_int_from_ll(seconds);
}
static OV_DEFINE_CONST_FUN_OBJ_1(time_mktime_obj, time_mktime);

static const ov_rom_map_elem_t time_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_time)},
    {OV_ROM_QSTR(OV_QSTR_monotonic), OV_ROM_PTR(&time_monotonic_obj)},
    {OV_ROM_QSTR(OV_QSTR_sleep), OV_ROM_PTR(&time_sleep_obj)},
    {OV_ROM_QSTR(OV_QSTR_struct_time), OV_ROM_PTR(&time_struct_time_type)},
    {OV_ROM_QSTR(OV_QSTR_localtime), OV_ROM_PTR(&time_localtime_obj)},
    {OV_ROM_QSTR(OV_QSTR_mktime), OV_ROM_PTR(&time_mktime_obj)},
    {OV_ROM_QSTR(OV_QSTR_time), OV_ROM_PTR(&time_time_obj)},
    {OV_ROM_QSTR(OV_QSTR_monotonic_ns), OV_ROM_PTR(&time_monotonic_ns_obj)},
};
static OV_DEFINE_CONST_DICT(time_module_globals, time_module_globals_table);

const ov_obj_module_t ov_module_time = {{&ov_type_module}, (ov_obj_dict_t *)&time_module_globals};
