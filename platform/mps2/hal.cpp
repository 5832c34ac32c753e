// The core's outward hooks on the emulated board: console bytes and time (ov_hal_*), interrupt
// masking, background work and the core-fault stop.
#include "platform/mps2/mps2.h"
#include "py/gc.h"
#include "py/ovhal.h"
#include "py/runtime.h"

// Received bytes wait here, so that watching the line for the interrupt character while code
// runs loses nothing typed ahead.
static uint8_t rx_ring[256];
// Both counters run freely and are reduced modulo 256 only when indexing, so equal means empty and
// head minus tail is the fill level, even after 32-bit wrap. With head 258 and tail 250, 8 bytes
// wait and the next one goes to slot 2.
static uint32_t rx_head, rx_tail;
// run_script sets this to 3 for a script and back to -1 afterwards, so read_script receives Ctrl-C
// as ordinary data.
static int interrupt_char = -1;

static void rx_poll(void) {
    while (mps2_uart_rx_ready()) {
        int c = mps2_uart_read();
        if (c == interrupt_char) {
            // Typed-ahead input belongs to the interrupted code.
            rx_head = rx_tail = 0;
            ov_sched_keyboard_interrupt();
            continue;
        }
        // A full ring drops the new byte, but the interrupt character is tested first and still
        // gets through.
        if (rx_head - rx_tail < sizeof rx_ring) {
            rx_ring[rx_head++ % sizeof rx_ring] = (uint8_t)c;
        }
    }
}

void ov_hal_stdout_tx_strn(const char *str, size_t len) {
    mps2_uart_write(str, len);
}

void ov_hal_stdout_tx_str(const char *str) {
    size_t n = 0;
    while (str[n] != '\0') {
        n++;
    }
    mps2_uart_write(str, n);
}

void ov_hal_stdout_tx_strn_cooked(const char *str, size_t len) {
    size_t start = 0;
    for (size_t i = 0; i < len; i++) {
        // Only a bare newline gains a carriage return: "a\nb" goes out as "a", "\r\n", "b".
        if (str[i] == '\n' && (i == 0 || str[i - 1] != '\r')) {
            mps2_uart_write(str + start, i - start);
            mps2_uart_write("\r\n", 2);
            start = i + 1;
        }
    }
    mps2_uart_write(str + start, len - start);
}

int ov_hal_stdin_rx_chr(void) {
    for (;;) {
        rx_poll();
        if (rx_head != rx_tail) {
            return rx_ring[rx_tail++ % sizeof rx_ring];
        }
        ov_handle_pending(true);
    }
}

uintptr_t ov_hal_stdio_poll(uintptr_t poll_flags) {
    rx_poll();
    return (poll_flags & OV_STREAM_POLL_RD) && rx_head != rx_tail ? OV_STREAM_POLL_RD : 0;
}

uint32_t ov_hal_ticks_ms(void) {
    return mps2_ticks_ms();
}

void ov_hal_delay_ms(uint32_t ms) {
    uint32_t start = mps2_ticks_ms();
    // Unsigned subtraction survives counter wrap: from 0xFFFFFFFE to 3 is 5 ms. The 1 ms tick ends
    // each wfi, and the background poll lets Ctrl-C cut the delay short.
    while (mps2_ticks_ms() - start < ms && !ov_hal_is_interrupted()) {
        background_callback_run_all();
        __asm__ volatile("wfi");
    }
}

bool ov_hal_is_interrupted(void) {
    return OV_STATE_THREAD(ov_pending_exception) != OV_OBJ_NULL;
}

void ov_hal_set_interrupt_char(int c) {
    interrupt_char = c;
}

void background_callback_run_all(void) {
    rx_poll();
}

static uint32_t irq_nesting;

void common_hal_mcu_disable_interrupts(void) {
    __asm__ volatile("cpsid i" ::: "memory");
    irq_nesting++;
}

void common_hal_mcu_enable_interrupts(void) {
    // Interrupts return only when the outermost disable is undone; a surplus enable does nothing.
    if (irq_nesting > 0 && --irq_nesting == 0) {
        __asm__ volatile("cpsie i" ::: "memory");
    }
}

void ov_port_core_fault(int safe_mode_reason) {
    static const char msg[] = "\r\nfatal core fault\r\n";
    mps2_uart_write(msg, sizeof msg - 1);
    // The status lies between 64 and 127, apart from the fault handlers' 3: reason 5 exits with
    // 69.
    mps2_exit(0x40 | (safe_mode_reason & 0x3f));
}
