// fourwire.FourWire: argument checking for the SPI display bus, its reset and its send.
#include "shared-bindings/fourwire/FourWire.h"

#include "py/runtime.h"
#include "shared-module/displayio/display_registry.h"
#include "supervisor/shared/background_callback.h"

// Turns Python calls on an SPI display bus into checked calls to the common_hal layer. The
// constructor checks the SPI object and the numbers first and only then takes a bus slot, so an
// argument refused here never asks for one. A manual send waits until it gets the bus transaction,
// sends one command byte and then the data, and ends the transaction. Reset reports a missing pin
// as an exception.
static ov_obj_t fourwire_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *all_args) {
    (void)type;
    // The order must match allowed_args, because the parsed values are read back through these
    // indexes.
    enum { ARG_spi_bus, ARG_command, ARG_chip_select, ARG_reset, ARG_baudrate, ARG_polarity, ARG_phase };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_spi_bus, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_command, OV_ARG_OBJ | OV_ARG_KW_ONLY, {.u_obj = ov_const_none}},
        {OV_QSTR_chip_select, OV_ARG_OBJ | OV_ARG_KW_ONLY, {.u_obj = ov_const_none}},
        {OV_QSTR_reset, OV_ARG_OBJ | OV_ARG_KW_ONLY, {.u_obj = ov_const_none}},
        {OV_QSTR_baudrate, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 24000000}},
        {OV_QSTR_polarity, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 0}},
        {OV_QSTR_phase, OV_ARG_INT | OV_ARG_KW_ONLY, {.u_int = 0}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all_kw_array(n_args, n_kw, all_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    busio_spi_obj_t *spi = (busio_spi_obj_t *)OV_OBJ_TO_PTR(
        ov_arg_validate_type(args[ARG_spi_bus].u_obj, &busio_spi_type, OV_QSTR_spi_bus));
    // Only 0 and 1 pass, so the narrowing to uint8_t loses nothing.
    uint8_t polarity = (uint8_t)ov_arg_validate_int_range(args[ARG_polarity].u_int, 0, 1, OV_QSTR_polarity);
    uint8_t phase = (uint8_t)ov_arg_validate_int_range(args[ARG_phase].u_int, 0, 1, OV_QSTR_phase);
    ov_int_t baudrate = ov_arg_validate_int_min(args[ARG_baudrate].u_int, 1, OV_QSTR_baudrate);

    primary_display_bus_t *slot = allocate_display_bus_or_raise();
    fourwire_fourwire_obj_t *self = &slot->fourwire_bus;
    // Set before construction, so the record already carries its type when the hal call receives
    // it.
    self->base.type = &fourwire_fourwire_type;
    common_hal_fourwire_fourwire_construct(self, spi, args[ARG_command].u_obj, args[ARG_chip_select].u_obj,
        args[ARG_reset].u_obj, (uint32_t)baudrate, polarity, phase);
    return OV_OBJ_FROM_PTR(self);
}

static ov_obj_t fourwire_reset(ov_obj_t self_in) {
    // False means there is no reset pin to drive, which Python sees as a RuntimeError and not as a
    // silent success.
    if (!common_hal_fourwire_fourwire_reset(self_in)) {
        ov_raise_RuntimeError_varg(OV_ERROR_TEXT("No %q pin"), OV_QSTR_reset);
    }
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(fourwire_reset_obj, fourwire_reset);

// Both sends fall within one transaction. For example, send(42, data) with three bytes of data
// makes a one-byte command send of 42 and then a three-byte data send, both with the same chip
// select behavior.
static ov_obj_t fourwire_send(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    enum { ARG_command, ARG_data, ARG_toggle_every_byte };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_command, OV_ARG_INT | OV_ARG_REQUIRED, {.u_int = 0}},
        {OV_QSTR_data, OV_ARG_OBJ | OV_ARG_REQUIRED, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_toggle_every_byte, OV_ARG_BOOL | OV_ARG_KW_ONLY, {.u_bool = false}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    // Parsing skips self at pos_args[0]; the minimum of one positional argument set on the
    // function object keeps n_args - 1 from wrapping below zero.
    ov_arg_parse_all(n_args - 1, pos_args + 1, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    ov_obj_t self = pos_args[0];
    uint8_t command = (uint8_t)ov_arg_validate_int_range(args[ARG_command].u_int, 0, 255, OV_QSTR_command);
    ov_buffer_info_t bufinfo;
    // An object without a readable buffer raises here, before the bus is taken, so that error
    // leaves no transaction open.
    ov_get_buffer_raise(args[ARG_data].u_obj, &bufinfo, OV_BUFFER_READ);
    // The display's refresh may hold the bus; background work lets it finish.
    while (!common_hal_fourwire_fourwire_begin_transaction(self)) {
        background_callback_run_all();
        // The transaction is not held yet, so an exception raised here, such as one from Ctrl-C,
        // ends the wait with nothing to release.
        ov_handle_pending(true);
    }
    display_chip_select_behavior_t cs = args[ARG_toggle_every_byte].u_bool ? CHIP_SELECT_TOGGLE_EVERY_BYTE : CHIP_SELECT_UNTOUCHED;
    common_hal_fourwire_fourwire_send(self, DISPLAY_COMMAND, cs, &command, 1);
    common_hal_fourwire_fourwire_send(self, DISPLAY_DATA, cs, (const uint8_t *)bufinfo.buf, (uint32_t)bufinfo.len);
    common_hal_fourwire_fourwire_end_transaction(self);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_KW(fourwire_send_obj, 1, fourwire_send);

static const ov_rom_map_elem_t fourwire_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_reset), OV_ROM_PTR(&fourwire_reset_obj)},
    {OV_ROM_QSTR(OV_QSTR_send), OV_ROM_PTR(&fourwire_send_obj)},
};
static OV_DEFINE_CONST_DICT(fourwire_locals_dict, fourwire_locals_dict_table);

OV_DEFINE_CONST_OBJ_TYPE(fourwire_fourwire_type, OV_QSTR_FourWire, OV_TYPE_FLAG_NONE,
    make_new, fourwire_make_new,
    locals_dict, &fourwire_locals_dict);
