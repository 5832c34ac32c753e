// I2CDevice: argument checks, and the forwarding of reads and writes to the bus's methods
// with the device's address (end keywords only when given, so any bus object can serve).
#include <stdint.h>

#include "py/runtime.h"
#include "shared-bindings/brenmoor_bus_device/I2CDevice.h"

// Gives Python a handle that ties one device address to an I2C bus object. The constructor stores
// both and, unless probe is false, checks that the device answers before it returns the object.
// Entering the `with` block locks the bus and leaving it unlocks. The transfer methods take no
// lock themselves, so they belong inside the block. They parse their arguments, pair keyword names
// with values and pass them to call_bus, which looks the method up on the bus by name.
static ov_obj_t i2cdevice_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *all_args) {
    enum { ARG_i2c, ARG_device_address, ARG_probe };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_i2c, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_device_address, OV_ARG_REQUIRED | OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_probe, OV_ARG_BOOL, {.u_bool = true}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all_kw_array(n_args, n_kw, all_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    brenmoor_bus_device_i2cdevice_obj_t *self = ov_obj_malloc(brenmoor_bus_device_i2cdevice_obj_t, type);
    common_hal_brenmoor_bus_device_i2cdevice_construct(self, args[ARG_i2c].u_obj, (uint8_t)args[ARG_device_address].u_int);
    // A failed probe raises from here, so the caller gets no object for an address that did not
    // answer. With probe=False the device may be absent until the first transfer.
    if (args[ARG_probe].u_bool) {
        common_hal_brenmoor_bus_device_i2cdevice_probe_for_device(self);
    }
    return OV_OBJ_FROM_PTR(self);
}

// Returns the device itself, so `with device as d` binds d to this object and not to the bus,
// unlike SPIDevice.
static ov_obj_t i2cdevice_enter(ov_obj_t self_in) {
    common_hal_brenmoor_bus_device_i2cdevice_lock((brenmoor_bus_device_i2cdevice_obj_t *)OV_OBJ_TO_PTR(self_in));
    return self_in;
}
static OV_DEFINE_CONST_FUN_OBJ_1(i2cdevice_enter_obj, i2cdevice_enter);

// Ignores the exception details and returns None, which is false, so an exception raised inside
// the block carries on after the bus is unlocked.
static ov_obj_t i2cdevice_exit(size_t n_args, const ov_obj_t *args) {
    (void)n_args;
    common_hal_brenmoor_bus_device_i2cdevice_unlock((brenmoor_bus_device_i2cdevice_obj_t *)OV_OBJ_TO_PTR(args[0]));
    return ov_const_none;
}
// Exactly four arguments: self and the exception type, value and traceback that Python passes to
// __exit__.
static OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(i2cdevice_exit_obj, 4, 4, i2cdevice_exit);

// Calls bus.<method>(address, buffers..., keyword=value...), with a keyword pair left out when
// its value is null.
static void call_bus(brenmoor_bus_device_i2cdevice_obj_t *self, qstr method, size_t n_buffers, const ov_obj_t *buffers,
    size_t n_kw, const qstr *kw_names, const ov_obj_t *kw_values) {
    // Room for the method and its self (2), the address and two buffers (3) and four keyword pairs
    // (2 * 4), 13 slots in all. write_then_readinto with both ends given fills every one, so
    // another buffer or keyword needs a larger array.
    ov_obj_t call[2 + 3 + 2 * 4];
    ov_load_method(self->i2c, method, call);
    // Slots 0 and 1 belong to the loaded method and its self, so the arguments start at 2.
    size_t n = 2;
    call[n++] = OV_OBJ_NEW_SMALL_INT(self->device_address);
    for (size_t i = 0; i < n_buffers; i++) {
        call[n++] = buffers[i];
    }
    size_t kw = 0;
    for (size_t i = 0; i < n_kw; i++) {
        // Name and value are left out together and kw counts only the pairs written, which keeps
        // the count given to the call equal to what the array holds.
        if (kw_values[i] != OV_OBJ_NULL) {
            call[n++] = OV_OBJ_NEW_QSTR(kw_names[i]);
            call[n++] = kw_values[i];
            kw++;
        }
    }
    // The positional count is the address plus the buffers, without the self slot. For write(buf,
    // start=2) the array holds method, self, address, buf, start, 2, and the call gets 2
    // positional arguments and 1 pair.
    ov_call_method_n_kw(1 + n_buffers, kw, call);
}

// An end bound given as anything but the default maximum is passed on.
static ov_obj_t given_end(ov_int_t end) {
    // Null is the mark that call_bus reads as an absent keyword, so the bus falls back on its own
    // default end. Other bounds, 0 and negative ones included, reach the bus unchanged.
    return end == INTPTR_MAX ? OV_OBJ_NULL : ov_obj_new_int(end);
}

// Shared body of readinto and write, which differ only in the bus method named. Whatever the bus
// method returns is dropped.
static ov_obj_t i2cdevice_transfer(qstr method, size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    enum { ARG_buffer, ARG_start, ARG_end };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_buffer, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_start, OV_ARG_KW_ONLY | OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_end, OV_ARG_KW_ONLY | OV_ARG_INT, {.u_int = INTPTR_MAX}},
    };
    brenmoor_bus_device_i2cdevice_obj_t *self = (brenmoor_bus_device_i2cdevice_obj_t *)OV_OBJ_TO_PTR(pos_args[0]);
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    // pos_args[0] is self, so parsing starts one further on with one argument fewer.
    ov_arg_parse_all(n_args - 1, pos_args + 1, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    static const qstr names[] = {OV_QSTR_start, OV_QSTR_end};
    // Values must stand in the same order as names, because call_bus pairs them by index. start is
    // sent even when it is 0; only end can be left out.
    ov_obj_t values[] = {ov_obj_new_int(args[ARG_start].u_int), given_end(args[ARG_end].u_int)};
    call_bus(self, method, 1, &args[ARG_buffer].u_obj, 2, names, values);
    return ov_const_none;
}

static ov_obj_t i2cdevice_readinto(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    return i2cdevice_transfer(OV_QSTR_readfrom_into, n_args, pos_args, kw_args);
}
static OV_DEFINE_CONST_FUN_OBJ_KW(i2cdevice_readinto_obj, 1, i2cdevice_readinto);

static ov_obj_t i2cdevice_write(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    return i2cdevice_transfer(OV_QSTR_writeto, n_args, pos_args, kw_args);
}
static OV_DEFINE_CONST_FUN_OBJ_KW(i2cdevice_write_obj, 1, i2cdevice_write);

// Both buffers go to the bus in one call, so how the write is joined to the read is up to the bus
// object. With only out_end=1 given, the keywords sent are out_start=0, out_end=1 and in_start=0.
static ov_obj_t i2cdevice_write_then_readinto(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    enum { ARG_out_buffer, ARG_in_buffer, ARG_out_start, ARG_out_end, ARG_in_start, ARG_in_end };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_out_buffer, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_in_buffer, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_out_start, OV_ARG_KW_ONLY | OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_out_end, OV_ARG_KW_ONLY | OV_ARG_INT, {.u_int = INTPTR_MAX}},
        {OV_QSTR_in_start, OV_ARG_KW_ONLY | OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_in_end, OV_ARG_KW_ONLY | OV_ARG_INT, {.u_int = INTPTR_MAX}},
    };
    brenmoor_bus_device_i2cdevice_obj_t *self = (brenmoor_bus_device_i2cdevice_obj_t *)OV_OBJ_TO_PTR(pos_args[0]);
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all(n_args - 1, pos_args + 1, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    ov_obj_t buffers[] = {args[ARG_out_buffer].u_obj, args[ARG_in_buffer].u_obj};
    static const qstr names[] = {OV_QSTR_out_start, OV_QSTR_out_end, OV_QSTR_in_start, OV_QSTR_in_end};
    ov_obj_t values[] = {ov_obj_new_int(args[ARG_out_start].u_int), given_end(args[ARG_out_end].u_int),
        ov_obj_new_int(args[ARG_in_start].u_int), given_end(args[ARG_in_end].u_int)};
    call_bus(self, OV_QSTR_writeto_then_readfrom, 2, buffers, 4, names, values);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_KW(i2cdevice_write_then_readinto_obj, 1, i2cdevice_write_then_readinto);

static const ov_rom_map_elem_t i2cdevice_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR___enter__), OV_ROM_PTR(&i2cdevice_enter_obj)},
    {OV_ROM_QSTR(OV_QSTR___exit__), OV_ROM_PTR(&i2cdevice_exit_obj)},
    {OV_ROM_QSTR(OV_QSTR_readinto), OV_ROM_PTR(&i2cdevice_readinto_obj)},
    {OV_ROM_QSTR(OV_QSTR_write), OV_ROM_PTR(&i2cdevice_write_obj)},
    {OV_ROM_QSTR(OV_QSTR_write_then_readinto), OV_ROM_PTR(&i2cdevice_write_then_readinto_obj)},
};
static OV_DEFINE_CONST_DICT(i2cdevice_locals_dict, i2cdevice_locals_dict_table);

OV_DEFINE_CONST_OBJ_TYPE(brenmoor_bus_device_i2cdevice_type, OV_QSTR_I2CDevice, OV_TYPE_FLAG_NONE,
    make_new, i2cdevice_make_new,
    locals_dict, &i2cdevice_locals_dict);

static const ov_rom_map_elem_t i2c_device_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_brenmoor_bus_device_dot_i2c_device)},
    {OV_ROM_QSTR(OV_QSTR_I2CDevice), OV_ROM_PTR(&brenmoor_bus_device_i2cdevice_type)},
};
static OV_DEFINE_CONST_DICT(i2c_device_module_globals, i2c_device_module_globals_table);

const ov_obj_module_t ov_module_brenmoor_bus_device_i2c_device = {{&ov_type_module}, (ov_obj_dict_t *)&i2c_device_module_globals};
