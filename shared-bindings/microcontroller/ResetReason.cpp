// microcontroller.ResetReason members, in value order.
#include "shared-bindings/microcontroller/ResetReason.h"
#include "shared-bindings/util/enum.h"

// Defines the ResetReason enum for Python as constant objects, one for each value of
// mcu_reset_reason_t. Each member ties a C value to a name, the locals table makes it reachable as
// an attribute of the type, and the last line defines the type over that table. The processor's
// reset_reason getter looks up members of this type by C value.
static const kl_enum_obj_t reset_reason_power_on = KL_ENUM_MEMBER(mcu_reset_reason_type, MCU_RESET_REASON_POWER_ON, OV_QSTR_POWER_ON);
static const kl_enum_obj_t reset_reason_brownout = KL_ENUM_MEMBER(mcu_reset_reason_type, MCU_RESET_REASON_BROWNOUT, OV_QSTR_BROWNOUT);
static const kl_enum_obj_t reset_reason_software = KL_ENUM_MEMBER(mcu_reset_reason_type, MCU_RESET_REASON_SOFTWARE, OV_QSTR_SOFTWARE);
static const kl_enum_obj_t reset_reason_deep_sleep_alarm = KL_ENUM_MEMBER(mcu_reset_reason_type, MCU_RESET_REASON_DEEP_SLEEP_ALARM, OV_QSTR_DEEP_SLEEP_ALARM);
static const kl_enum_obj_t reset_reason_reset_pin = KL_ENUM_MEMBER(mcu_reset_reason_type, MCU_RESET_REASON_RESET_PIN, OV_QSTR_RESET_PIN);
static const kl_enum_obj_t reset_reason_watchdog = KL_ENUM_MEMBER(mcu_reset_reason_type, MCU_RESET_REASON_WATCHDOG, OV_QSTR_WATCHDOG);
static const kl_enum_obj_t reset_reason_unknown = KL_ENUM_MEMBER(mcu_reset_reason_type, MCU_RESET_REASON_UNKNOWN, OV_QSTR_UNKNOWN);
static const kl_enum_obj_t reset_reason_rescue_debug = KL_ENUM_MEMBER(mcu_reset_reason_type, MCU_RESET_REASON_RESCUE_DEBUG, OV_QSTR_RESCUE_DEBUG);

// A new reason needs a C enumerator, a member object and an entry here; without the entry it could
// not be reached as an attribute of ResetReason.
static const ov_rom_map_elem_t reset_reason_locals_table[] = {
    {OV_ROM_QSTR(OV_QSTR_POWER_ON), OV_ROM_PTR(&reset_reason_power_on)},
    {OV_ROM_QSTR(OV_QSTR_BROWNOUT), OV_ROM_PTR(&reset_reason_brownout)},
    {OV_ROM_QSTR(OV_QSTR_SOFTWARE), OV_ROM_PTR(&reset_reason_software)},
    {OV_ROM_QSTR(OV_QSTR_DEEP_SLEEP_ALARM), OV_ROM_PTR(&reset_reason_deep_sleep_alarm)},
    {OV_ROM_QSTR(OV_QSTR_RESET_PIN), OV_ROM_PTR(&reset_reason_reset_pin)},
    {OV_ROM_QSTR(OV_QSTR_WATCHDOG), OV_ROM_PTR(&reset_reason_watchdog)},
    {OV_ROM_QSTR(OV_QSTR_UNKNOWN), OV_ROM_PTR(&reset_reason_unknown)},
    {OV_ROM_QSTR(OV_QSTR_RESCUE_DEBUG), OV_ROM_PTR(&reset_reason_rescue_debug)},
};
static OV_DEFINE_CONST_DICT(reset_reason_locals, reset_reason_locals_table);

// Takes the class name and the module name separately, along with the dict of members.
KL_DEFINE_ENUM_TYPE(mcu_reset_reason_type, OV_QSTR_ResetReason, OV_QSTR_microcontroller, &reset_reason_locals);
