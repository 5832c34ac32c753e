// i2cdisplaybus.I2CDisplayBus: argument checking for the I2C display bus, its reset and its send.
#include "shared-bindings/i2cdisplaybus/I2CDisplayBus.h"

#include <string.h>

#include "py/runtime.h"
#include "shared-module/displayio/display_registry.h"
#include "supervisor/shared/background_callback.h"

// Creates an I2C display bus from Python and lets scripts reset the display or send it a command.
// The object lives in a slot of the shared display bus table instead of being allocated on the
// heap here. All arguments except the reset pin are checked before a slot is requested, so a wrong
// bus type or address does not use one up. Sending follows a fixed order: begin a transaction,
// send, end it.
static ov_obj_t i2cdisplaybus_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *all_args) {
    (void)type;
    enum { ARG_i2c_bus, ARG_device_address, ARG_reset };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_i2c_bus, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_device_address, OV_ARG_INT | OV_ARG_KW_ONLY | OV_ARG_REQUIRED, {.u_int = 0}},
        {OV_QSTR_reset, OV_ARG_OBJ | OV_ARG_KW_ONLY, {.u_obj = ov_const_none}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all_kw_array(n_args, n_kw, all_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    busio_i2c_obj_t *i2c = (busio_i2c_obj_t *)OV_OBJ_TO_PTR(
        ov_arg_validate_type(args[ARG_i2c_bus].u_obj, &busio_i2c_type, OV_QSTR_i2c_bus));
    // I2C device addresses here are 7 bits wide, without the read/write bit, hence the limit of
    // 127.
    uint16_t address = (uint16_t)ov_arg_validate_int_range(args[ARG_device_address].u_int, 0, 127, OV_QSTR_device_address);

    primary_display_bus_t *slot = allocate_display_bus_or_raise();
    i2cdisplaybus_i2cdisplaybus_obj_t *self = &slot->i2cdisplay_bus;
    // The slot does not come from ov_obj_malloc, which would set the type, so it is set by hand
    // before the object is used as a Python object.
    self->base.type = &i2cdisplaybus_i2cdisplaybus_type;
    common_hal_i2cdisplaybus_i2cdisplaybus_construct(self, i2c, address, args[ARG_reset].u_obj);
    return OV_OBJ_FROM_PTR(self);
}

// The common_hal call reports false when it cannot reset, and that is turned into a RuntimeError
// naming the reset pin.
static ov_obj_t i2cdisplaybus_reset(ov_obj_t self_in) {
    if (!common_hal_i2cdisplaybus_i2cdisplaybus_reset(self_in)) {
        ov_raise_RuntimeError_varg(OV_ERROR_TEXT("No %q pin"), OV_QSTR_reset);
    }
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(i2cdisplaybus_reset_obj, i2cdisplaybus_reset);

static ov_obj_t i2cdisplaybus_send(ov_obj_t self, ov_obj_t command_obj, ov_obj_t data_obj) {
    uint8_t command = (uint8_t)ov_arg_validate_int_range(ov_obj_get_int(command_obj), 0, 255, OV_QSTR_command);
    ov_buffer_info_t bufinfo;
    ov_get_buffer_raise(data_obj, &bufinfo, OV_BUFFER_READ);
    // The command and its parameters go out as one transfer, every byte framed as a command.
    uint8_t *full = (uint8_t *)m_malloc(bufinfo.len + 1);
    // Command 0x20 with the data bytes 0x01 0x02 gives the three bytes 20 01 02. Empty data is
    // allowed and sends the command byte alone.
    full[0] = command;
    memcpy(full + 1, bufinfo.buf, bufinfo.len);
    // Waits until the bus can be taken. Background work runs meanwhile, so that whatever holds the
    // bus can finish, and pending exceptions such as Ctrl-C are raised so that the wait can be
    // interrupted.
    while (!common_hal_i2cdisplaybus_i2cdisplaybus_begin_transaction(self)) {
        background_callback_run_all();
        ov_handle_pending(true);
    }
    common_hal_i2cdisplaybus_i2cdisplaybus_send(self, DISPLAY_COMMAND, CHIP_SELECT_UNTOUCHED, full, (uint32_t)bufinfo.len + 1);
    // Pairs with the successful begin above; without it the bus would stay claimed and later users
    // would wait.
    common_hal_i2cdisplaybus_i2cdisplaybus_end_transaction(self);
    m_free(full);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_3(i2cdisplaybus_send_obj, i2cdisplaybus_send);

static const ov_rom_map_elem_t i2cdisplaybus_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_reset), OV_ROM_PTR(&i2cdisplaybus_reset_obj)},
    {OV_ROM_QSTR(OV_QSTR_send), OV_ROM_PTR(&i2cdisplaybus_send_obj)},
};
static OV_DEFINE_CONST_DICT(i2cdisplaybus_locals_dict, i2cdisplaybus_locals_dict_table);

OV_DEFINE_CONST_OBJ_TYPE(i2cdisplaybus_i2cdisplaybus_type, OV_QSTR_I2CDisplayBus, OV_TYPE_FLAG_NONE,
    make_new, i2cdisplaybus_make_new,
    locals_dict, &i2cdisplaybus_locals_dict);
