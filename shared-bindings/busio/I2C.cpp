// busio.I2C: lock handling, argument checks and buffer slices over the common_hal layer.
// Objects come from the board's accessors; constructing one from pins is refused.
#include <stdint.h>

#include "py/runtime.h"
#include "shared-bindings/busio/I2C.h"
#include "shared-bindings/busio/__init__.h"
#include "shared-bindings/busio/lock.h"
#include "shared-bindings/microcontroller/Pin.h"

// Turns Python calls on an I2C bus into common_hal operations. A transfer method first resolves
// self through locked, then parses its arguments, cuts the buffer slices and calls the common_hal
// layer, whose status check_status turns into an OSError. try_lock and unlock need only a live
// bus, whereas probe, scan and the transfers also need the lock, so a program takes it first and
// releases it when done. The lock state lives in the bus object, not here.
static ov_obj_t busio_i2c_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *all_args) {
    (void)type;
    enum { ARG_scl, ARG_sda, ARG_frequency, ARG_timeout };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_scl, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_sda, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_frequency, OV_ARG_KW_ONLY | OV_ARG_INT, {.u_int = 100000}},
        {OV_QSTR_timeout, OV_ARG_KW_ONLY | OV_ARG_INT, {.u_int = 255}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all_kw_array(n_args, n_kw, all_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    const mcu_pin_obj_t *scl = validate_obj_is_free_pin(args[ARG_scl].u_obj, OV_QSTR_scl);
    const mcu_pin_obj_t *sda = validate_obj_is_free_pin(args[ARG_sda].u_obj, OV_QSTR_sda);
    // Scratch storage for the construct call alone. That call raises NotImplementedError on this
    // board, so no Python object ever refers to this local and the null return is not reached. The
    // pin checks above still run first, so a bad pin is reported before the refusal.
    busio_i2c_obj_t self;
    common_hal_busio_i2c_construct(&self, scl, sda, (uint32_t)args[ARG_frequency].u_int, (uint32_t)args[ARG_timeout].u_int);
    return OV_OBJ_NULL;
}

// For methods that must work without the lock: try_lock, which has yet to take it, and unlock.
static busio_i2c_obj_t *native(ov_obj_t self_in) {
    return busio_usable<busio_i2c_obj_t, common_hal_busio_i2c_deinited>(self_in);
}

// Adds the has_lock check to the deinit check, for methods that use the bus itself.
static busio_i2c_obj_t *locked(ov_obj_t self_in) {
    return busio_locked<busio_i2c_obj_t, common_hal_busio_i2c_deinited, common_hal_busio_i2c_has_lock>(self_in);
}

// The extra parentheses keep the comma between the template arguments from splitting the macro's
// arguments.
static OV_DEFINE_CONST_FUN_OBJ_1(busio_i2c_deinit_obj, (busio_deinit_method<busio_i2c_obj_t, common_hal_busio_i2c_deinit>));
// Exactly four arguments: self and the exception type, value and traceback that a with statement
// passes.
static OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(busio_i2c___exit___obj, 4, 4,
    (busio_exit_method<busio_i2c_obj_t, common_hal_busio_i2c_deinit>));

static ov_obj_t busio_i2c_try_lock(ov_obj_t self_in) {
    return ov_obj_new_bool(common_hal_busio_i2c_try_lock(native(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(busio_i2c_try_lock_obj, busio_i2c_try_lock);

static ov_obj_t busio_i2c_unlock(ov_obj_t self_in) {
    common_hal_busio_i2c_unlock(native(self_in));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(busio_i2c_unlock_obj, busio_i2c_unlock);

static ov_obj_t busio_i2c_probe(ov_obj_t self_in, ov_obj_t address) {
    busio_i2c_obj_t *self = locked(self_in);
    return ov_obj_new_bool(common_hal_busio_i2c_probe(self, (uint8_t)ov_obj_get_int(address)));
}
static OV_DEFINE_CONST_FUN_OBJ_2(busio_i2c_probe_obj, busio_i2c_probe);

// Tries 0x08 to 0x77 in rising order, 112 probes, so the list comes out sorted and is empty when
// nothing answers. One lock check covers the whole sweep.
static ov_obj_t busio_i2c_scan(ov_obj_t self_in) {
    busio_i2c_obj_t *self = locked(self_in);
    ov_obj_t list = ov_obj_new_list(0, nullptr);
    // 0x00-0x07 and 0x78-0x7f are reserved addresses: nothing there is probed.
    for (uint8_t address = 0x08; address <= 0x77; address++) {
        if (common_hal_busio_i2c_probe(self, address)) {
            ov_obj_list_append(list, OV_OBJ_NEW_SMALL_INT(address));
        }
    }
    return list;
}
static OV_DEFINE_CONST_FUN_OBJ_1(busio_i2c_scan_obj, busio_i2c_scan);

// The layer returns negative error numbers and Python expects positive ones: -16 (busy) becomes
// OSError(16). Zero is success and returns normally.
static void check_status(int status) {
    if (status != 0) {
        ov_raise_OSError(-status);
    }
}

// The (address, buffer, *, start, end) arguments of readfrom_into and writeto: the address,
// and the selected bytes of the buffer.
static uint8_t *parse_transfer(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args, ov_uint_t flags,
    uint16_t *address, size_t *len) {
    enum { ARG_address, ARG_buffer, ARG_start, ARG_end };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_address, OV_ARG_REQUIRED | OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_buffer, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_start, OV_ARG_KW_ONLY | OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_end, OV_ARG_KW_ONLY | OV_ARG_INT, {.u_int = INTPTR_MAX}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all(n_args - 1, pos_args + 1, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    *address = (uint16_t)args[ARG_address].u_int;
    return busio_buffer_slice(args[ARG_buffer].u_obj, args[ARG_start].u_int, args[ARG_end].u_int, flags, len);
}

static ov_obj_t busio_i2c_readfrom_into(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    busio_i2c_obj_t *self = locked(pos_args[0]);
    uint16_t address;
    size_t len;
    uint8_t *buf = parse_transfer(n_args, pos_args, kw_args, OV_BUFFER_WRITE, &address, &len);
    // A read of no bytes is refused before the bus is touched, unlike an empty write.
    ov_arg_validate_length_min(len, 1, OV_QSTR_buffer);
    check_status(common_hal_busio_i2c_read(self, address, buf, len));
    return ov_const_none;
}
// The 1 counts only self; a missing address or buffer is caught by the required flags during
// parsing.
static OV_DEFINE_CONST_FUN_OBJ_KW(busio_i2c_readfrom_into_obj, 1, busio_i2c_readfrom_into);

static ov_obj_t busio_i2c_writeto(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    busio_i2c_obj_t *self = locked(pos_args[0]);
    uint16_t address;
    size_t len;
    uint8_t *buf = parse_transfer(n_args, pos_args, kw_args, OV_BUFFER_READ, &address, &len);
    // An empty selection still goes out, as a bare address write.
    check_status(common_hal_busio_i2c_write(self, address, buf, len));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_KW(busio_i2c_writeto_obj, 1, busio_i2c_writeto);

static ov_obj_t busio_i2c_writeto_then_readfrom(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    // From out_buffer on, the order is that of BUSIO_OUT_IN_ARGS and of the fixed positions
    // busio_out_in_slices reads, so the three must change together.
    enum { ARG_address, ARG_out_buffer, ARG_in_buffer, ARG_out_start, ARG_out_end, ARG_in_start, ARG_in_end };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_address, OV_ARG_REQUIRED | OV_ARG_INT, {.u_int = 0}},
        BUSIO_OUT_IN_ARGS,
    };
    busio_i2c_obj_t *self = locked(pos_args[0]);
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all(n_args - 1, pos_args + 1, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    size_t out_len, in_len;
    uint8_t *out, *in;
    // Passing the address of the out_buffer entry skips the address argument: entry 1 here becomes
    // index 0 in the helper.
    busio_out_in_slices(&args[ARG_out_buffer], &out, &out_len, &in, &in_len);
    // Only the read half needs at least one byte; out_len may be 0 and is passed on as it is.
    ov_arg_validate_length_min(in_len, 1, OV_QSTR_in_buffer);
    check_status(common_hal_busio_i2c_write_read(self, (uint16_t)args[ARG_address].u_int, out, out_len, in, in_len));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_KW(busio_i2c_writeto_then_readfrom_obj, 1, busio_i2c_writeto_then_readfrom);

// __enter__ only returns the bus and takes no lock, so code in a with block still calls try_lock.
// Leaving the block deinitialises the bus rather than just unlocking it.
static const ov_rom_map_elem_t busio_i2c_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_deinit), OV_ROM_PTR(&busio_i2c_deinit_obj)},
    {OV_ROM_QSTR(OV_QSTR___del__), OV_ROM_PTR(&busio_i2c_deinit_obj)},
    {OV_ROM_QSTR(OV_QSTR___enter__), OV_ROM_PTR(&ov_identity_obj)},
    {OV_ROM_QSTR(OV_QSTR___exit__), OV_ROM_PTR(&busio_i2c___exit___obj)},
    {OV_ROM_QSTR(OV_QSTR_probe), OV_ROM_PTR(&busio_i2c_probe_obj)},
    {OV_ROM_QSTR(OV_QSTR_scan), OV_ROM_PTR(&busio_i2c_scan_obj)},
    {OV_ROM_QSTR(OV_QSTR_try_lock), OV_ROM_PTR(&busio_i2c_try_lock_obj)},
    {OV_ROM_QSTR(OV_QSTR_unlock), OV_ROM_PTR(&busio_i2c_unlock_obj)},
    {OV_ROM_QSTR(OV_QSTR_readfrom_into), OV_ROM_PTR(&busio_i2c_readfrom_into_obj)},
    {OV_ROM_QSTR(OV_QSTR_writeto), OV_ROM_PTR(&busio_i2c_writeto_obj)},
    {OV_ROM_QSTR(OV_QSTR_writeto_then_readfrom), OV_ROM_PTR(&busio_i2c_writeto_then_readfrom_obj)},
};
static OV_DEFINE_CONST_DICT(busio_i2c_locals_dict, busio_i2c_locals_dict_table);

OV_DEFINE_CONST_OBJ_TYPE(busio_i2c_type, OV_QSTR_I2C, OV_TYPE_FLAG_NONE,
    make_new, busio_i2c_make_new,
    locals_dict, &busio_i2c_locals_dict);
