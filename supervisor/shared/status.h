// Status indication between runs: the status LED and the status bar.
#pragma once

#include <stdint.h>

void init_rxtx_leds(void);
void status_led_init(void);
void status_led_deinit(void);
void new_status_color(uint32_t rgb);
void supervisor_status_bar_init(void);
void supervisor_status_bar_update(void);
void supervisor_status_bar_suspend(void);
void supervisor_status_bar_resume(void);
void supervisor_status_bar_request_update(bool force_now);
