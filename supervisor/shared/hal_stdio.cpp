// The interpreter's console input and output on top of the multiplexer, with the boot
// script's output captured on the way.
#include <string.h>

#include "py/ovhal.h"
#include "supervisor/port.h"
#include "supervisor/shared/background_callback.h"
#include "supervisor/shared/boot_output.h"
#include "supervisor/shared/serial.h"
#include "supervisor/shared/vm_hooks.h"

void ov_hal_stdout_tx_strn(const char *str, size_t len) {
    boot_output_capture(str, len);
    serial_write_substring(str, (uint32_t)len);
}

void ov_hal_stdout_tx_str(const char *str) {
    ov_hal_stdout_tx_strn(str, strlen(str));
}

// The board's console is a terminal; `kelvantir run` writes to host files and pipes.
static bool cook_newlines = true;

void ov_hal_stdout_set_cooked(bool cooked) {
    cook_newlines = cooked;
}

void ov_hal_stdout_tx_strn_cooked(const char *str, size_t len) {
    if (!cook_newlines) {
        ov_hal_stdout_tx_strn(str, len);
        return;
    }
    size_t start = 0;
    for (size_t i = 0; i < len; i++) {
        if (str[i] == '\n' && (i == 0 || str[i - 1] != '\r')) {
            ov_hal_stdout_tx_strn(str + start, i - start);
            ov_hal_stdout_tx_strn("\r\n", 2);
            start = i + 1;
        }
    }
    if (start < len) {
        ov_hal_stdout_tx_strn(str + start, len - start);
    }
}

int ov_hal_stdin_rx_chr(void) {
    for (;;) {
        background_callback_run_all();
        supervisor_vm_handle_pending();
        if (serial_bytes_available()) {
            return (unsigned char)serial_read();
        }
        // Received bytes wake the main thread, so this sleep ends as soon as one arrives; the
        // short bound keeps polled inputs going too.
        port_interrupt_after_ticks(8);
        port_idle_until_interrupt();
    }
}

uintptr_t ov_hal_stdio_poll(uintptr_t poll_flags) {
    uintptr_t ret = 0;
    if ((poll_flags & OV_STREAM_POLL_RD) && serial_bytes_available()) {
        ret |= OV_STREAM_POLL_RD;
    }
    return ret;
}

bool ov_hal_is_interrupted(void) {
    return supervisor_vm_is_interrupted();
}
