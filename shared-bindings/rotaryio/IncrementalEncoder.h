// rotaryio.IncrementalEncoder: a quadrature encoder on two pins, counted from their edges.
#pragma once

#include "platform/gpio.h"
#include "py/obj.h"
#include "shared-bindings/microcontroller/Pin.h"

struct _rotaryio_incrementalencoder_obj_t;

// A GPIO callback record that knows its encoder.
typedef struct {
    struct gpio_callback callback;
    struct _rotaryio_incrementalencoder_obj_t *encoder;
} rotaryio_encoder_callback_t;

typedef struct _rotaryio_incrementalencoder_obj_t {
    ov_obj_base_t base;
    const mcu_pin_obj_t *pin_a; // null once deinitialised
    const mcu_pin_obj_t *pin_b;
    rotaryio_encoder_callback_t callback_a;
    rotaryio_encoder_callback_t callback_b;
    // Written by the edge interrupt, read by Python without a lock.
    volatile uint8_t state; // A << 1 | B
    volatile int8_t sub_count;
    int8_t divisor;
    volatile ov_int_t position;
} rotaryio_incrementalencoder_obj_t;

extern const ov_obj_type_t rotaryio_incrementalencoder_type;

// Raises OSError (after deinitialising) when the pins cannot be set up.
void common_hal_rotaryio_incrementalencoder_construct(rotaryio_incrementalencoder_obj_t *self,
    const mcu_pin_obj_t *pin_a, const mcu_pin_obj_t *pin_b);
void common_hal_rotaryio_incrementalencoder_deinit(rotaryio_incrementalencoder_obj_t *self);
bool common_hal_rotaryio_incrementalencoder_deinited(rotaryio_incrementalencoder_obj_t *self);
ov_int_t common_hal_rotaryio_incrementalencoder_get_position(rotaryio_incrementalencoder_obj_t *self);
void common_hal_rotaryio_incrementalencoder_set_position(rotaryio_incrementalencoder_obj_t *self, ov_int_t position);
ov_int_t common_hal_rotaryio_incrementalencoder_get_divisor(rotaryio_incrementalencoder_obj_t *self);
void common_hal_rotaryio_incrementalencoder_set_divisor(rotaryio_incrementalencoder_obj_t *self, ov_int_t divisor);

// The quadrature step shared by every port: a new A<<1|B state moves sub_count by the
// transition's direction and the position by whole steps of `divisor` transitions.
void shared_module_softencoder_state_update(rotaryio_incrementalencoder_obj_t *self, uint8_t new_state);
