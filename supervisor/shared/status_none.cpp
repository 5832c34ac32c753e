// Status indication before the status LED and bar exist: nothing is shown. Replaced by the
// status code.
#include "supervisor/shared/status.h"

void init_rxtx_leds(void) {
}

void status_led_init(void) {
}

void status_led_deinit(void) {
}

void new_status_color(uint32_t rgb) {
    (void)rgb;
}

void supervisor_status_bar_init(void) {
}

void supervisor_status_bar_update(void) {
}

void supervisor_status_bar_suspend(void) {
}

void supervisor_status_bar_resume(void) {
}

void supervisor_status_bar_request_update(bool force_now) {
    (void)force_now;
}
