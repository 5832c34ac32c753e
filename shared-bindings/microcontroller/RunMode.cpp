// microcontroller.RunMode members.
#include "shared-bindings/microcontroller/RunMode.h"
#include "shared-bindings/util/enum.h"

// Defines the RunMode enum for Python: constant member objects pair C values with names, a table
// binds them as attributes, and the type is built over it. on_next_reset takes these members and
// converts them back to C values.
static const kl_enum_obj_t run_mode_uf2 = KL_ENUM_MEMBER(mcu_runmode_type, MCU_RUNMODE_UF2, OV_QSTR_UF2);
static const kl_enum_obj_t run_mode_normal = KL_ENUM_MEMBER(mcu_runmode_type, MCU_RUNMODE_NORMAL, OV_QSTR_NORMAL);
static const kl_enum_obj_t run_mode_safe_mode = KL_ENUM_MEMBER(mcu_runmode_type, MCU_RUNMODE_SAFE_MODE, OV_QSTR_SAFE_MODE);
static const kl_enum_obj_t run_mode_bootloader = KL_ENUM_MEMBER(mcu_runmode_type, MCU_RUNMODE_BOOTLOADER, OV_QSTR_BOOTLOADER);

// Must stay in step with mcu_runmode_t and the member objects above.
static const ov_rom_map_elem_t run_mode_locals_table[] = {
    {OV_ROM_QSTR(OV_QSTR_UF2), OV_ROM_PTR(&run_mode_uf2)},
    {OV_ROM_QSTR(OV_QSTR_NORMAL), OV_ROM_PTR(&run_mode_normal)},
    {OV_ROM_QSTR(OV_QSTR_SAFE_MODE), OV_ROM_PTR(&run_mode_safe_mode)},
    {OV_ROM_QSTR(OV_QSTR_BOOTLOADER), OV_ROM_PTR(&run_mode_bootloader)},
};
static OV_DEFINE_CONST_DICT(run_mode_locals, run_mode_locals_table);

KL_DEFINE_ENUM_TYPE(mcu_runmode_type, OV_QSTR_RunMode, OV_QSTR_microcontroller, &run_mode_locals);
