// The microcontroller module table and its functions.
#include "py/runtime.h"
#include "shared-bindings/microcontroller/__init__.h"
#include "shared-bindings/util/enum.h"

// Builds the microcontroller module: thin wrappers convert Python arguments, call the port's
// common_hal functions and return None, and a constant table gathers them with the types, the pin
// submodule and the processor object. This object is the single static processor instance, exposed
// as cpu; it carries only its type.
const mcu_processor_obj_t common_hal_mcu_processor_obj = {{&mcu_processor_type}};

static ov_obj_t mcu_delay_us(ov_obj_t delay) {
    ov_int_t us = ov_obj_get_int(delay);
    // The sign is tested before the cast, since -1 converted to uint32_t would become a wait of
    // 4294967295 microseconds.
    common_hal_mcu_delay_us(us < 0 ? 0 : (uint32_t)us);
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(mcu_delay_us_obj, mcu_delay_us);

// Calls can nest, so each one needs its own matching enable_interrupts.
static ov_obj_t mcu_disable_interrupts(void) {
    common_hal_mcu_disable_interrupts();
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_0(mcu_disable_interrupts_obj, mcu_disable_interrupts);

static ov_obj_t mcu_enable_interrupts(void) {
    common_hal_mcu_enable_interrupts();
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_0(mcu_enable_interrupts_obj, mcu_enable_interrupts);

static ov_obj_t mcu_on_next_reset(ov_obj_t run_mode) {
    // Anything but a RunMode member, a plain integer included, is refused before the value is
    // extracted.
    if (!ov_obj_is_type(run_mode, &mcu_runmode_type)) {
        ov_arg_error_invalid(OV_QSTR_run_mode);
    }
    common_hal_mcu_on_next_reset((mcu_runmode_t)kl_enum_value(&mcu_runmode_type, run_mode, OV_QSTR_run_mode));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(mcu_on_next_reset_obj, mcu_on_next_reset);

static ov_obj_t mcu_reset(void) {
    // The call does not return, so no result object is needed here.
    common_hal_mcu_reset();
}
static OV_DEFINE_CONST_FUN_OBJ_0(mcu_reset_obj, mcu_reset);

// Wraps the port's pin table directly as a module, so pins added by the port show up without a
// change here.
static const ov_obj_module_t mcu_pin_module = {{&ov_type_module}, (ov_obj_dict_t *)&mcu_pin_globals};

// cpu is the instance and Processor its type; likewise pin is the submodule of pins and Pin their
// type. nvm and watchdog exist as names but hold None.
static const ov_rom_map_elem_t mcu_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_microcontroller)},
    {OV_ROM_QSTR(OV_QSTR_cpu), OV_ROM_PTR(&common_hal_mcu_processor_obj)},
    {OV_ROM_QSTR(OV_QSTR_delay_us), OV_ROM_PTR(&mcu_delay_us_obj)},
    {OV_ROM_QSTR(OV_QSTR_disable_interrupts), OV_ROM_PTR(&mcu_disable_interrupts_obj)},
    {OV_ROM_QSTR(OV_QSTR_enable_interrupts), OV_ROM_PTR(&mcu_enable_interrupts_obj)},
    {OV_ROM_QSTR(OV_QSTR_on_next_reset), OV_ROM_PTR(&mcu_on_next_reset_obj)},
    {OV_ROM_QSTR(OV_QSTR_reset), OV_ROM_PTR(&mcu_reset_obj)},
    {OV_ROM_QSTR(OV_QSTR_nvm), OV_ROM_NONE},
    {OV_ROM_QSTR(OV_QSTR_watchdog), OV_ROM_NONE},
    {OV_ROM_QSTR(OV_QSTR_ResetReason), OV_ROM_PTR(&mcu_reset_reason_type)},
    {OV_ROM_QSTR(OV_QSTR_RunMode), OV_ROM_PTR(&mcu_runmode_type)},
    {OV_ROM_QSTR(OV_QSTR_Pin), OV_ROM_PTR(&mcu_pin_type)},
    {OV_ROM_QSTR(OV_QSTR_pin), OV_ROM_PTR(&mcu_pin_module)},
    {OV_ROM_QSTR(OV_QSTR_Processor), OV_ROM_PTR(&mcu_processor_type)},
};
static OV_DEFINE_CONST_DICT(mcu_module_globals, mcu_module_globals_table);

const ov_obj_module_t ov_module_microcontroller = {{&ov_type_module}, (ov_obj_dict_t *)&mcu_module_globals};
