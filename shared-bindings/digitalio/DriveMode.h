// digitalio.DriveMode members.
#pragma once

#include "py/obj.h"

typedef enum {
    DRIVE_MODE_PUSH_PULL = 0,
    DRIVE_MODE_OPEN_DRAIN = 1,
} digitalio_drive_mode_t;

extern const ov_obj_type_t digitalio_drive_mode_type;
// DriveMode.PUSH_PULL, the default of switch_to_output.
extern const struct _kl_enum_obj_t digitalio_drive_mode_push_pull_obj;
