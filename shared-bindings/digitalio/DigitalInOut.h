// digitalio.DigitalInOut: one pin as a digital input or output, and the common_hal layer that
// drives the pin's GPIO controller.
#pragma once

#include "py/obj.h"
#include "shared-bindings/digitalio/Direction.h"
#include "shared-bindings/digitalio/DriveMode.h"
#include "shared-bindings/digitalio/Pull.h"
#include "shared-bindings/microcontroller/Pin.h"

typedef struct _digitalio_digitalinout_obj_t {
    ov_obj_base_t base;
    const mcu_pin_obj_t *pin; // null once deinitialised
    uint8_t direction;
    bool value; // last value written
    uint8_t drive_mode;
    uint8_t pull;
} digitalio_digitalinout_obj_t;

typedef enum {
    DIGITALINOUT_OK = 0,
    DIGITALINOUT_PIN_BUSY = 1,
    DIGITALINOUT_INVALID_PULL = 2,
} digitalinout_result_t;

extern const ov_obj_type_t digitalio_digitalinout_type;

digitalinout_result_t common_hal_digitalio_digitalinout_construct(digitalio_digitalinout_obj_t *self, const mcu_pin_obj_t *pin);
void common_hal_digitalio_digitalinout_deinit(digitalio_digitalinout_obj_t *self);
bool common_hal_digitalio_digitalinout_deinited(digitalio_digitalinout_obj_t *self);
digitalinout_result_t common_hal_digitalio_digitalinout_switch_to_input(digitalio_digitalinout_obj_t *self, digitalio_pull_t pull);
digitalinout_result_t common_hal_digitalio_digitalinout_switch_to_output(digitalio_digitalinout_obj_t *self, bool value,
    digitalio_drive_mode_t drive_mode);
digitalio_direction_t common_hal_digitalio_digitalinout_get_direction(digitalio_digitalinout_obj_t *self);
void common_hal_digitalio_digitalinout_set_value(digitalio_digitalinout_obj_t *self, bool value);
bool common_hal_digitalio_digitalinout_get_value(digitalio_digitalinout_obj_t *self);
digitalinout_result_t common_hal_digitalio_digitalinout_set_drive_mode(digitalio_digitalinout_obj_t *self,
    digitalio_drive_mode_t drive_mode);
digitalio_drive_mode_t common_hal_digitalio_digitalinout_get_drive_mode(digitalio_digitalinout_obj_t *self);
digitalinout_result_t common_hal_digitalio_digitalinout_set_pull(digitalio_digitalinout_obj_t *self, digitalio_pull_t pull);
digitalio_pull_t common_hal_digitalio_digitalinout_get_pull(digitalio_digitalinout_obj_t *self);

// Raises the binding's error for a result other than DIGITALINOUT_OK.
void digitalinout_raise_for_result(digitalinout_result_t result);

// For modules that take a pin or nothing (chip selects, reset and busy pins of displays):
// None (when allowed) gives None; a pin gives a DigitalInOut over it, made on the outer heap
// with `use_port_allocation` (it then outlives the run) and owned by the caller.
ov_obj_t digitalinout_protocol_from_pin(ov_obj_t pin_or_none, qstr arg_name, bool allow_none,
    bool use_port_allocation, bool *out_owns_pin);
