// digitalio's enumerations: Direction, DriveMode and Pull.
#include "py/runtime.h"
#include "shared-bindings/digitalio/Direction.h"
#include "shared-bindings/digitalio/DriveMode.h"
#include "shared-bindings/digitalio/Pull.h"
#include "shared-bindings/util/enum.h"

// Builds three Python enumeration types from constant data and converts a pull argument back to
// its C value. Each member object ties a type, a C number and a name together; a locals table
// makes the members attributes of their type, and the type definition then points at that table. A
// new member therefore needs both an object and a table entry.
static const kl_enum_obj_t direction_input = KL_ENUM_MEMBER(digitalio_direction_type, DIRECTION_INPUT, OV_QSTR_INPUT);
static const kl_enum_obj_t direction_output = KL_ENUM_MEMBER(digitalio_direction_type, DIRECTION_OUTPUT, OV_QSTR_OUTPUT);
static const ov_rom_map_elem_t direction_locals_table[] = {
    {OV_ROM_QSTR(OV_QSTR_INPUT), OV_ROM_PTR(&direction_input)},
    {OV_ROM_QSTR(OV_QSTR_OUTPUT), OV_ROM_PTR(&direction_output)},
};
static OV_DEFINE_CONST_DICT(direction_locals, direction_locals_table);
// The members above already take this type's address, which works because the header declares it
// extern.
KL_DEFINE_ENUM_TYPE(digitalio_direction_type, OV_QSTR_Direction, OV_QSTR_digitalio, &direction_locals);

// Not static, unlike the other members, because switch_to_output uses its address as the default
// drive mode.
const kl_enum_obj_t digitalio_drive_mode_push_pull_obj = KL_ENUM_MEMBER(digitalio_drive_mode_type, DRIVE_MODE_PUSH_PULL, OV_QSTR_PUSH_PULL);
static const kl_enum_obj_t drive_mode_open_drain = KL_ENUM_MEMBER(digitalio_drive_mode_type, DRIVE_MODE_OPEN_DRAIN, OV_QSTR_OPEN_DRAIN);
static const ov_rom_map_elem_t drive_mode_locals_table[] = {
    {OV_ROM_QSTR(OV_QSTR_PUSH_PULL), OV_ROM_PTR(&digitalio_drive_mode_push_pull_obj)},
    {OV_ROM_QSTR(OV_QSTR_OPEN_DRAIN), OV_ROM_PTR(&drive_mode_open_drain)},
};
static OV_DEFINE_CONST_DICT(drive_mode_locals, drive_mode_locals_table);
KL_DEFINE_ENUM_TYPE(digitalio_drive_mode_type, OV_QSTR_DriveMode, OV_QSTR_digitalio, &drive_mode_locals);

// PULL_NONE gets no member object; Python code writes None instead.
static const kl_enum_obj_t pull_up = KL_ENUM_MEMBER(digitalio_pull_type, PULL_UP, OV_QSTR_UP);
static const kl_enum_obj_t pull_down = KL_ENUM_MEMBER(digitalio_pull_type, PULL_DOWN, OV_QSTR_DOWN);
static const ov_rom_map_elem_t pull_locals_table[] = {
    {OV_ROM_QSTR(OV_QSTR_UP), OV_ROM_PTR(&pull_up)},
    {OV_ROM_QSTR(OV_QSTR_DOWN), OV_ROM_PTR(&pull_down)},
};
static OV_DEFINE_CONST_DICT(pull_locals, pull_locals_table);
KL_DEFINE_ENUM_TYPE(digitalio_pull_type, OV_QSTR_Pull, OV_QSTR_digitalio, &pull_locals);

digitalio_pull_t validate_pull(ov_obj_t obj, qstr arg_name) {
    if (obj == ov_const_none) {
        return PULL_NONE;
    }
    if (!ov_obj_is_type(obj, &digitalio_pull_type)) {
        // For an integer passed as `pull` this reads "pull must be of type Pull or None, not int".
        ov_raise_TypeError_varg(OV_ERROR_TEXT("%q must be of type %q or %q, not %q"), arg_name, OV_QSTR_Pull,
            OV_QSTR_None, ov_obj_get_type_qstr(obj));
    }
    return (digitalio_pull_t)((const kl_enum_obj_t *)OV_OBJ_TO_PTR(obj))->value;
}
