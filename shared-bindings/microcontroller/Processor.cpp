// microcontroller.Processor: read-only properties over the port's processor facts.
#include "py/runtime.h"
#include "shared-bindings/microcontroller/Processor.h"
#include "shared-bindings/util/enum.h"

// Turns the port's processor queries into read-only Python properties. Each property is built in
// three steps: a C getter that calls the common_hal function and boxes its result, a function
// object around the getter, and a getter-only property. The locals table then binds the properties
// to their names on the type. No getter uses its self argument, because the facts belong to the
// one processor and the object has no state beyond its type.
static ov_obj_t mcu_processor_get_frequency(ov_obj_t self) {
    (void)self;
    return ov_obj_new_int_from_uint(common_hal_mcu_processor_get_frequency());
}
static OV_DEFINE_CONST_FUN_OBJ_1(mcu_processor_get_frequency_obj, mcu_processor_get_frequency);
static OV_PROPERTY_GETTER(mcu_processor_frequency_obj, (ov_rom_obj_t)&mcu_processor_get_frequency_obj);

// Python receives the ResetReason member object matching the C value, not a bare integer.
static ov_obj_t mcu_processor_get_reset_reason(ov_obj_t self) {
    (void)self;
    return kl_enum_find(&mcu_reset_reason_type, common_hal_mcu_processor_get_reset_reason());
}
static OV_DEFINE_CONST_FUN_OBJ_1(mcu_processor_get_reset_reason_obj, mcu_processor_get_reset_reason);
static OV_PROPERTY_GETTER(mcu_processor_reset_reason_obj, (ov_rom_obj_t)&mcu_processor_get_reset_reason_obj);

static ov_obj_t mcu_processor_get_temperature(ov_obj_t self) {
    (void)self;
    return ov_obj_new_float(common_hal_mcu_processor_get_temperature());
}
static OV_DEFINE_CONST_FUN_OBJ_1(mcu_processor_get_temperature_obj, mcu_processor_get_temperature);
static OV_PROPERTY_GETTER(mcu_processor_temperature_obj, (ov_rom_obj_t)&mcu_processor_get_temperature_obj);

// The port fills a 32-byte stack buffer that is then handed over as a bytearray.
static ov_obj_t mcu_processor_get_uid(ov_obj_t self) {
    (void)self;
    uint8_t raw_id[COMMON_HAL_MCU_PROCESSOR_UID_LENGTH];
    common_hal_mcu_processor_get_uid(raw_id);
    // sizeof gives the full length only because raw_id is a local array; for a pointer parameter
    // it would give the pointer size.
    return ov_obj_new_bytearray(sizeof(raw_id), raw_id);
}
static OV_DEFINE_CONST_FUN_OBJ_1(mcu_processor_get_uid_obj, mcu_processor_get_uid);
static OV_PROPERTY_GETTER(mcu_processor_uid_obj, (ov_rom_obj_t)&mcu_processor_get_uid_obj);

static ov_obj_t mcu_processor_get_voltage(ov_obj_t self) {
    (void)self;
    return ov_obj_new_float(common_hal_mcu_processor_get_voltage());
}
static OV_DEFINE_CONST_FUN_OBJ_1(mcu_processor_get_voltage_obj, mcu_processor_get_voltage);
static OV_PROPERTY_GETTER(mcu_processor_voltage_obj, (ov_rom_obj_t)&mcu_processor_get_voltage_obj);

// These entries point to the property objects, not to the getter functions; binding a getter
// directly would expose it as a method to be called.
static const ov_rom_map_elem_t mcu_processor_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_frequency), OV_ROM_PTR(&mcu_processor_frequency_obj)},
    {OV_ROM_QSTR(OV_QSTR_reset_reason), OV_ROM_PTR(&mcu_processor_reset_reason_obj)},
    {OV_ROM_QSTR(OV_QSTR_temperature), OV_ROM_PTR(&mcu_processor_temperature_obj)},
    {OV_ROM_QSTR(OV_QSTR_uid), OV_ROM_PTR(&mcu_processor_uid_obj)},
    {OV_ROM_QSTR(OV_QSTR_voltage), OV_ROM_PTR(&mcu_processor_voltage_obj)},
};
static OV_DEFINE_CONST_DICT(mcu_processor_locals_dict, mcu_processor_locals_dict_table);

// The locals dict holds properties, hence the special-accessors flag. No make_new is given; the
// module's cpu entry is a statically defined instance.
OV_DEFINE_CONST_OBJ_TYPE(mcu_processor_type, OV_QSTR_Processor, OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS,
    locals_dict, &mcu_processor_locals_dict);
