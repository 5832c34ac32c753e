// busio.SPI: lock handling, settings and buffer slices over the common_hal layer. Objects come
// from the board's accessors; constructing one from pins is refused.
#include <stdint.h>

#include "py/runtime.h"
#include "shared-bindings/busio/SPI.h"
#include "shared-bindings/busio/__init__.h"
#include "shared-bindings/busio/lock.h"
#include "shared-bindings/microcontroller/Pin.h"

// Turns Python calls on an SPI bus into common_hal calls that report success as a bool. configure
// and the transfers resolve self through locked, parse their arguments and hand checked settings
// or byte slices to the layer below. Settings live in the bus object, so one configure serves the
// transfers after it, and the frequency can be read back without the lock. The usual order is
// try_lock, configure, transfers, unlock.
static ov_obj_t busio_spi_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *all_args) {
    (void)type;
    enum { ARG_clock, ARG_MOSI, ARG_MISO, ARG_half_duplex };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_clock, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_MOSI, OV_ARG_OBJ, {.u_obj = ov_const_none}},
        {OV_QSTR_MISO, OV_ARG_OBJ, {.u_obj = ov_const_none}},
        {OV_QSTR_half_duplex, OV_ARG_KW_ONLY | OV_ARG_BOOL, {.u_bool = false}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all_kw_array(n_args, n_kw, all_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    const mcu_pin_obj_t *clock = validate_obj_is_free_pin(args[ARG_clock].u_obj, OV_QSTR_clock);
    const mcu_pin_obj_t *mosi = validate_obj_is_free_pin_or_none(args[ARG_MOSI].u_obj, OV_QSTR_MOSI);
    const mcu_pin_obj_t *miso = validate_obj_is_free_pin_or_none(args[ARG_MISO].u_obj, OV_QSTR_MISO);
    // Either data pin may be left as None for a one-way bus, but with neither there would be
    // nothing to transfer.
    if (mosi == nullptr && miso == nullptr) {
        ov_raise_ValueError(OV_ERROR_TEXT("Must provide MISO or MOSI pin"));
    }
    // Exists only for the construct call, which raises NotImplementedError on this board, so no
    // Python object ever refers to it and the null return is not reached.
    busio_spi_obj_t self;
    common_hal_busio_spi_construct(&self, clock, mosi, miso, args[ARG_half_duplex].u_bool);
    return OV_OBJ_NULL;
}

static busio_spi_obj_t *native(ov_obj_t self_in) {
    return busio_usable<busio_spi_obj_t, common_hal_busio_spi_deinited>(self_in);
}

// configure and the three transfer methods come through here before they parse their arguments, so
// a missing lock is reported ahead of a bad argument.
static busio_spi_obj_t *locked(ov_obj_t self_in) {
    return busio_locked<busio_spi_obj_t, common_hal_busio_spi_deinited, common_hal_busio_spi_has_lock>(self_in);
}

// The bool carries no cause, so a failed and an interrupted transfer both surface as OSError(5),
// the I/O error number.
static void check_transfer(bool ok) {
    if (!ok) {
        ov_raise_OSError(5);
    }
}

// Parenthesised because the macro would otherwise take the template's comma as an argument
// separator. __del__ in the table below shares this object.
static OV_DEFINE_CONST_FUN_OBJ_1(busio_spi_deinit_obj, (busio_deinit_method<busio_spi_obj_t, common_hal_busio_spi_deinit>));
static OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(busio_spi___exit___obj, 4, 4,
    (busio_exit_method<busio_spi_obj_t, common_hal_busio_spi_deinit>));

// A setting left out goes back to the default in the table, not to its current value: after
// configure(baudrate=1000000, polarity=1), a call of configure(baudrate=2000000) puts polarity
// back to 0. Settings are keyword-only.
static ov_obj_t busio_spi_configure(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    enum { ARG_baudrate, ARG_polarity, ARG_phase, ARG_bits };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_baudrate, OV_ARG_KW_ONLY | OV_ARG_INT, {.u_int = 100000}},
        {OV_QSTR_polarity, OV_ARG_KW_ONLY | OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_phase, OV_ARG_KW_ONLY | OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_bits, OV_ARG_KW_ONLY | OV_ARG_INT, {.u_int = 8}},
    };
    busio_spi_obj_t *self = locked(pos_args[0]);
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all(n_args - 1, pos_args + 1, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    // The range is checked on the full integer before the cast to uint8_t; the other way round,
    // 256 would become 0 and pass.
    uint8_t polarity = (uint8_t)ov_arg_validate_int_range(args[ARG_polarity].u_int, 0, 1, OV_QSTR_polarity);
    uint8_t phase = (uint8_t)ov_arg_validate_int_range(args[ARG_phase].u_int, 0, 1, OV_QSTR_phase);
    uint8_t bits = (uint8_t)ov_arg_validate_int_range(args[ARG_bits].u_int, 8, 9, OV_QSTR_bits);
    // A rate the controller cannot express is no rate at all.
    ov_int_t baudrate = ov_arg_validate_int_min(args[ARG_baudrate].u_int, 1, OV_QSTR_baudrate);
    if (!common_hal_busio_spi_configure(self, (uint32_t)baudrate, polarity, phase, bits)) {
        ov_raise_OSError(5);
    }
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_KW(busio_spi_configure_obj, 1, busio_spi_configure);

static ov_obj_t busio_spi_try_lock(ov_obj_t self_in) {
    return ov_obj_new_bool(common_hal_busio_spi_try_lock((busio_spi_obj_t *)OV_OBJ_TO_PTR(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(busio_spi_try_lock_obj, busio_spi_try_lock);

static ov_obj_t busio_spi_unlock(ov_obj_t self_in) {
    common_hal_busio_spi_unlock(native(self_in));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(busio_spi_unlock_obj, busio_spi_unlock);

static ov_obj_t busio_spi_write(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    enum { ARG_buffer, ARG_start, ARG_end };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_buffer, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_start, OV_ARG_KW_ONLY | OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_end, OV_ARG_KW_ONLY | OV_ARG_INT, {.u_int = INTPTR_MAX}},
    };
    busio_spi_obj_t *self = locked(pos_args[0]);
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all(n_args - 1, pos_args + 1, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    size_t len;
    uint8_t *buf = busio_buffer_slice(args[ARG_buffer].u_obj, args[ARG_start].u_int, args[ARG_end].u_int, OV_BUFFER_READ, &len);
    // An empty slice returns None without a transfer, though the lock and the buffer have been
    // checked by then.
    if (len > 0) {
        check_transfer(common_hal_busio_spi_write(self, buf, len));
    }
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_KW(busio_spi_write_obj, 1, busio_spi_write);

static ov_obj_t busio_spi_readinto(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    enum { ARG_buffer, ARG_start, ARG_end, ARG_write_value };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_buffer, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_start, OV_ARG_KW_ONLY | OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_end, OV_ARG_KW_ONLY | OV_ARG_INT, {.u_int = INTPTR_MAX}},
        {OV_QSTR_write_value, OV_ARG_KW_ONLY | OV_ARG_INT, {.u_int = 0}},
    };
    busio_spi_obj_t *self = locked(pos_args[0]);
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all(n_args - 1, pos_args + 1, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    size_t len;
    uint8_t *buf = busio_buffer_slice(args[ARG_buffer].u_obj, args[ARG_start].u_int, args[ARG_end].u_int, OV_BUFFER_WRITE, &len);
    if (len > 0) {
        check_transfer(common_hal_busio_spi_read(self, buf, len, (uint8_t)args[ARG_write_value].u_int));
    }
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_KW(busio_spi_readinto_obj, 1, busio_spi_readinto);

// Sends and receives at the same time, one byte in for each byte out, which is why a single length
// serves both buffers.
static ov_obj_t busio_spi_write_readinto(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    // This order must match BUSIO_OUT_IN_ARGS, and busio_out_in_slices relies on it too, as it
    // reads the entries by fixed position.
    enum { ARG_out_buffer, ARG_in_buffer, ARG_out_start, ARG_out_end, ARG_in_start, ARG_in_end };
    static const ov_arg_t allowed_args[] = {
        BUSIO_OUT_IN_ARGS,
    };
    busio_spi_obj_t *self = locked(pos_args[0]);
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all(n_args - 1, pos_args + 1, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    size_t out_len, in_len;
    uint8_t *out, *in;
    busio_out_in_slices(&args[ARG_out_buffer], &out, &out_len, &in, &in_len);
    // Lengths are in bytes, so the element types may differ: four 2-byte elements out pair with an
    // 8-byte bytearray in.
    if (out_len != in_len) {
        ov_raise_ValueError(OV_ERROR_TEXT("buffer slices must be of equal length"));
    }
    if (out_len > 0) {
        check_transfer(common_hal_busio_spi_transfer(self, out, in, out_len));
    }
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_KW(busio_spi_write_readinto_obj, 1, busio_spi_write_readinto);

static ov_obj_t busio_spi_get_frequency(ov_obj_t self_in) {
    return ov_obj_new_int_from_uint(common_hal_busio_spi_get_frequency(native(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(busio_spi_get_frequency_obj, busio_spi_get_frequency);
// Makes frequency an attribute without a setter, so Python code changes the rate through
// configure.
static OV_PROPERTY_GETTER(busio_spi_frequency_obj, (ov_rom_obj_t)&busio_spi_get_frequency_obj);

// A with block neither locks nor unlocks: __enter__ just returns the bus, and __exit__
// deinitialises it at the end.
static const ov_rom_map_elem_t busio_spi_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_deinit), OV_ROM_PTR(&busio_spi_deinit_obj)},
    {OV_ROM_QSTR(OV_QSTR___del__), OV_ROM_PTR(&busio_spi_deinit_obj)},
    {OV_ROM_QSTR(OV_QSTR___enter__), OV_ROM_PTR(&ov_identity_obj)},
    {OV_ROM_QSTR(OV_QSTR___exit__), OV_ROM_PTR(&busio_spi___exit___obj)},
    {OV_ROM_QSTR(OV_QSTR_configure), OV_ROM_PTR(&busio_spi_configure_obj)},
    {OV_ROM_QSTR(OV_QSTR_try_lock), OV_ROM_PTR(&busio_spi_try_lock_obj)},
    {OV_ROM_QSTR(OV_QSTR_unlock), OV_ROM_PTR(&busio_spi_unlock_obj)},
    {OV_ROM_QSTR(OV_QSTR_readinto), OV_ROM_PTR(&busio_spi_readinto_obj)},
    {OV_ROM_QSTR(OV_QSTR_write), OV_ROM_PTR(&busio_spi_write_obj)},
    {OV_ROM_QSTR(OV_QSTR_write_readinto), OV_ROM_PTR(&busio_spi_write_readinto_obj)},
    {OV_ROM_QSTR(OV_QSTR_frequency), OV_ROM_PTR(&busio_spi_frequency_obj)},
};
static OV_DEFINE_CONST_DICT(busio_spi_locals_dict, busio_spi_locals_dict_table);

// The special-accessors flag is needed for the frequency property: without it attribute lookup
// would hand back the property object instead of calling its getter. The I2C type has only methods
// and goes without.
OV_DEFINE_CONST_OBJ_TYPE(busio_spi_type, OV_QSTR_SPI, OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS,
    make_new, busio_spi_make_new,
    locals_dict, &busio_spi_locals_dict);
