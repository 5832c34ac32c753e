// The time module: the board's clocks, interruptible sleep and calendar records.
#pragma once

#include "py/obj.h"

// Milliseconds since start-up.
uint64_t common_hal_time_monotonic_ms(void);
// Nanoseconds since start-up, at the resolution of the board's clock.
uint64_t common_hal_time_monotonic_ns(void);
// Sleeps, running background work; ends early when an exception becomes pending.
void common_hal_time_delay_ms(uint64_t ms);

extern const ov_obj_type_t time_struct_time_type;
// A struct_time of nine items (the caller checks the count).
ov_obj_t struct_time_from_items(const ov_obj_t *items);

extern const ov_obj_module_t ov_module_time;
