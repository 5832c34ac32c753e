// The usb_cdc module: the Serial type, the console and data channels (None until the USB
// stack has made them) and the choice of channels for the next USB start-up.
#include "py/runtime.h"
#include "shared-bindings/usb_cdc/Serial.h"
#include "shared-bindings/usb_cdc/__init__.h"

static ov_obj_t channel_obj(usb_cdc_serial_obj_t *serial) {
    return serial != nullptr ? OV_OBJ_FROM_PTR(serial) : ov_const_none;
}

// console and data change when the USB stack comes up, so they are looked up on demand.
static ov_obj_t usb_cdc_getattr(ov_obj_t attr_in) {
    qstr attr = ov_obj_str_get_qstr(attr_in);
    if (attr == OV_QSTR_console) {
        return channel_obj(usb_cdc_serial_get_console());
    }
    if (attr == OV_QSTR_data) {
        return channel_obj(usb_cdc_serial_get_data());
    }
    ov_raise_msg_varg(&ov_type_AttributeError, OV_ERROR_TEXT("'%s' object has no attribute '%q'"), "module", attr);
}
static OV_DEFINE_CONST_FUN_OBJ_1(usb_cdc_getattr_obj, usb_cdc_getattr);

static void refuse_change(bool ok) {
    if (!ok) {
        ov_raise_RuntimeError(OV_ERROR_TEXT("Cannot change USB devices now"));
    }
}

static ov_obj_t usb_cdc_enable(size_t n_args, const ov_obj_t *pos_args, ov_map_t *kw_args) {
    enum { ARG_console, ARG_data };
    static const ov_arg_t allowed_args[] = {
        {OV_QSTR_console, OV_ARG_KW_ONLY | OV_ARG_BOOL, {.u_bool = true}},
        {OV_QSTR_data, OV_ARG_KW_ONLY | OV_ARG_BOOL, {.u_bool = false}},
    };
    ov_arg_val_t args[OV_ARRAY_SIZE(allowed_args)];
    ov_arg_parse_all(n_args, pos_args, kw_args, OV_ARRAY_SIZE(allowed_args), allowed_args, args);
    refuse_change(common_hal_usb_cdc_enable(args[ARG_console].u_bool, args[ARG_data].u_bool));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_KW(usb_cdc_enable_obj, 0, usb_cdc_enable);

static ov_obj_t usb_cdc_disable(void) {
    refuse_change(common_hal_usb_cdc_disable());
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_0(usb_cdc_disable_obj, usb_cdc_disable);

static const ov_rom_map_elem_t usb_cdc_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_usb_cdc)},
    {OV_ROM_QSTR(OV_QSTR_Serial), OV_ROM_PTR(&usb_cdc_serial_type)},
    {OV_ROM_QSTR(OV_QSTR_disable), OV_ROM_PTR(&usb_cdc_disable_obj)},
    {OV_ROM_QSTR(OV_QSTR_enable), OV_ROM_PTR(&usb_cdc_enable_obj)},
    {OV_ROM_QSTR(OV_QSTR___getattr__), OV_ROM_PTR(&usb_cdc_getattr_obj)},
};
static OV_DEFINE_CONST_DICT(usb_cdc_module_globals, usb_cdc_module_globals_table);

const ov_obj_module_t ov_module_usb_cdc = {{&ov_type_module}, (ov_obj_dict_t *)&usb_cdc_module_globals};
