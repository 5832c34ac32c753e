// The time module's clocks. On the board they are the supervisor's: raw ticks of 1/1024 s with
// a 1/32768 s remainder, and its sleeping delay. An image without the supervisor (the bare
// emulated board) counts with the core's millisecond clock instead.
#include "py/ovhal.h"
#include "shared-bindings/time/__init__.h"

#if OV_TIME_SUPERVISOR_CLOCK
#include "supervisor/port.h"
#include "supervisor/shared/tick.h"

uint64_t common_hal_time_monotonic_ms(void) {
    return supervisor_ticks_ms64();
}

uint64_t common_hal_time_monotonic_ns(void) {
    uint8_t subticks = 0;
    uint64_t ticks = port_get_raw_ticks(&subticks);
    // A tick is 976562.5 ns and a subtick (1/32 of a tick) 30518 ns, rounded.
    return ticks * 976562 + ticks / 2 + (uint64_t)subticks * 30518;
}
#else
uint64_t common_hal_time_monotonic_ms(void) {
    return ov_hal_ticks_ms();
}

uint64_t common_hal_time_monotonic_ns(void) {
    return (uint64_t)ov_hal_ticks_ms() * 1000000;
}
#endif

void common_hal_time_delay_ms(uint64_t ms) {
    // The delay takes 32 bits of milliseconds; longer sleeps go in pieces, stopping as soon
    // as an exception is pending.
    while (ms > 0 && !ov_hal_is_interrupted()) {
        uint32_t piece = ms > 0x7fffffffu ? 0x7fffffffu : (uint32_t)ms;
        ov_hal_delay_ms(piece);
        ms -= piece;
    }
}
