// Milliseconds from the port's raw ticks, the counted 1 ms supervisor tick, and the sleeping
// delay used by time.sleep and the console.
#include "supervisor/shared/tick.h"

#include "py/ovhal.h"
#include "supervisor/port.h"
#include "supervisor/shared/background_callback.h"
#include "supervisor/shared/display_hooks.h"
#include "supervisor/shared/filesystem.h"
#include "supervisor/shared/mcu_interrupts.h"

static int tick_enable_count; // only touched with interrupts masked
static background_callback_t tick_callback;

uint64_t supervisor_ticks_ms64(void) {
    uint64_t raw = port_get_raw_ticks(nullptr);
    return (raw * 1000) >> 10;
}

uint32_t supervisor_ticks_ms32(void) {
    return (uint32_t)supervisor_ticks_ms64();
}

uint32_t ov_hal_ticks_ms(void) {
    return supervisor_ticks_ms32();
}

static void supervisor_background_tick(void *unused) {
    (void)unused;
    port_start_background_tick();
    displayio_background();
    filesystem_background();
    port_background_tick();
    port_finish_background_tick();
}

void supervisor_tick(void) {
    filesystem_tick();
    // A record is queued at most once, so ticks that come while it waits merge into one.
    background_callback_add(&tick_callback, supervisor_background_tick, nullptr);
}

void supervisor_enable_tick(void) {
    common_hal_mcu_disable_interrupts();
    if (tick_enable_count == 0) {
        port_enable_tick();
    }
    tick_enable_count++;
    common_hal_mcu_enable_interrupts();
}

void supervisor_disable_tick(void) {
    common_hal_mcu_disable_interrupts();
    if (tick_enable_count > 0) {
        tick_enable_count--;
        if (tick_enable_count == 0) {
            port_disable_tick();
        }
    }
    common_hal_mcu_enable_interrupts();
}

bool supervisor_tick_running(void) {
    return tick_enable_count > 0;
}

// Sub-ticks of 1/32768 s: the raw tick and the port's remainder.
static uint64_t now_subticks(void) {
    uint8_t sub = 0;
    uint64_t raw = port_get_raw_ticks(&sub);
    return raw * 32 + sub;
}

void ov_hal_delay_ms(uint32_t ms) {
    uint64_t start = now_subticks();
    uint64_t duration = (uint64_t)ms * 32768 / 1000;
    uint64_t end = start + duration;
    while ((int64_t)(end - now_subticks()) > 0 && !ov_hal_is_interrupted()) {
        background_callback_run_all();
        if (ov_hal_is_interrupted()) {
            break;
        }
        int64_t remaining = (int64_t)(end - now_subticks());
        // Under one raw tick the port cannot time a wake-up: keep running callbacks instead.
        if (remaining >= 32) {
            port_interrupt_after_ticks((uint32_t)(remaining / 32));
            port_idle_until_interrupt();
        }
    }
}
