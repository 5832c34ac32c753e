// busio.UART: the type exists so that board UARTs have a class, but this board builds no UART
// from Python; the console and usb_cdc use the UART layer underneath.
#include "py/runtime.h"
#include "shared-bindings/busio/UART.h"

static ov_obj_t busio_uart_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *all_args) {
    (void)type;
    (void)n_args;
    (void)n_kw;
    (void)all_args;
    ov_raise_NotImplementedError(nullptr);
}

OV_DEFINE_CONST_OBJ_TYPE(busio_uart_type, OV_QSTR_UART, OV_TYPE_FLAG_NONE,
    make_new, busio_uart_make_new);
