// SPIDevice: argument checks over the chip select and bus settings; entering the `with`
// block gives the bus itself.
#include "py/runtime.h"
#include "shared-bindings/brenmoor_bus_device/SPIDevice.h"

// Gives Python a handle for one device on an SPI bus, with its chip select and clock settings. The
// constructor stores them; with the defaults the device runs at 100000 baud in polarity 0 and
// phase 0, with a chip select that is active low. Entering the `with` block locks and configures
// the bus, selects the device and hands back the bus, on which the program then makes its
// transfers. Leaving the block calls the matching exit.
static ov_obj_t spidevice_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *all_args) {
    enum { ARG_spi, ARG_chip_select, ARG_cs_active_value, ARG_baudrate, ARG_polarity, ARG_phase, ARG_extra_clocks };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_spi, OV_ARG_REQUIRED | OV_ARG_OBJ, {.u_obj = OV_OBJ_NULL}},
        {OV_QSTR_chip_select, OV_ARG_OBJ, {.u_rom_obj = OV_ROM_NONE}},
        {OV_QSTR_cs_active_value, OV_ARG_KW_ONLY | OV_ARG_BOOL, {.u_bool = false}},
        {OV_QSTR_baudrate, OV_ARG_KW_ONLY | OV_ARG_INT, {.u_int = 100000}},
        {OV_QSTR_polarity, OV_ARG_KW_ONLY | OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_phase, OV_ARG_KW_ONLY | OV_ARG_INT, {.u_int = 0}},
        {OV_QSTR_extra_clocks, OV_ARG_KW_ONLY | OV_ARG_INT, {.u_int = 0}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all_kw_array(n_args, n_kw, all_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    // Checked before the allocation and the cast below, so an object of another type raises here
    // and is never read as a DigitalInOut.
    ov_obj_t cs = ov_arg_validate_type_or_none(args[ARG_chip_select].u_obj, &digitalio_digitalinout_type, OV_QSTR_chip_select);
    brenmoor_bus_device_spidevice_obj_t *self = ov_obj_malloc(brenmoor_bus_device_spidevice_obj_t, type);
    // Python's None becomes a null pointer, the form in which the object records that it has no
    // chip select.
    common_hal_brenmoor_bus_device_spidevice_construct(self, args[ARG_spi].u_obj,
        cs == ov_const_none ? nullptr : (digitalio_digitalinout_obj_t *)OV_OBJ_TO_PTR(cs), args[ARG_cs_active_value].u_bool,
        (uint32_t)args[ARG_baudrate].u_int, (uint8_t)args[ARG_polarity].u_int, (uint8_t)args[ARG_phase].u_int,
        (uint8_t)args[ARG_extra_clocks].u_int);
    return OV_OBJ_FROM_PTR(self);
}

// The result is the bus and not self, so `with device as spi` binds spi to the bus.
static ov_obj_t spidevice_enter(ov_obj_t self_in) {
    return common_hal_brenmoor_bus_device_spidevice_enter((brenmoor_bus_device_spidevice_obj_t *)OV_OBJ_TO_PTR(self_in));
}
static OV_DEFINE_CONST_FUN_OBJ_1(spidevice_enter_obj, spidevice_enter);

// Returns None, so an exception from the block is not swallowed.
static ov_obj_t spidevice_exit(size_t n_args, const ov_obj_t *args) {
    (void)n_args;
    common_hal_brenmoor_bus_device_spidevice_exit((brenmoor_bus_device_spidevice_obj_t *)OV_OBJ_TO_PTR(args[0]));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(spidevice_exit_obj, 4, 4, spidevice_exit);

// There are no transfer methods here, because reads and writes are made on the bus that __enter__
// returns.
static const ov_rom_map_elem_t spidevice_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR___enter__), OV_ROM_PTR(&spidevice_enter_obj)},
    {OV_ROM_QSTR(OV_QSTR___exit__), OV_ROM_PTR(&spidevice_exit_obj)},
};
static OV_DEFINE_CONST_DICT(spidevice_locals_dict, spidevice_locals_dict_table);

OV_DEFINE_CONST_OBJ_TYPE(brenmoor_bus_device_spidevice_type, OV_QSTR_SPIDevice, OV_TYPE_FLAG_NONE,
    make_new, spidevice_make_new,
    locals_dict, &spidevice_locals_dict);

static const ov_rom_map_elem_t spi_device_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_brenmoor_bus_device_dot_spi_device)},
    {OV_ROM_QSTR(OV_QSTR_SPIDevice), OV_ROM_PTR(&brenmoor_bus_device_spidevice_type)},
};
static OV_DEFINE_CONST_DICT(spi_device_module_globals, spi_device_module_globals_table);

const ov_obj_module_t ov_module_brenmoor_bus_device_spi_device = {{&ov_type_module}, (ov_obj_dict_t *)&spi_device_module_globals};
