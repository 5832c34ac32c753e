// The busio module: I2C, SPI and UART types, and the slice helper their methods share.
#include "py/binary.h"
#include "py/runtime.h"
#include "shared-bindings/busio/I2C.h"
#include "shared-bindings/busio/SPI.h"
#include "shared-bindings/busio/UART.h"
#include "shared-bindings/busio/__init__.h"
#include "shared-bindings/busio/bounds.h"
#include "shared-bindings/busio/lock.h"

// Holds what the bus types share: the errors for a deinitialised or unlocked object, and the
// conversion of a Python buffer with start and end into a byte pointer and length. It also
// publishes I2C, SPI and UART in the module's table.
void kl_raise_deinited_error(void) {
    ov_raise_ValueError(OV_ERROR_TEXT("Object has been deinitialized and can no longer be used. Create a new object."));
}

void busio_raise_requires_lock(void) {
    ov_raise_RuntimeError(OV_ERROR_TEXT("Function requires lock"));
}

uint8_t *busio_buffer_slice(ov_obj_t buffer, ov_int_t start, ov_int_t end, ov_uint_t flags, size_t *len) {
    ov_buffer_info_t info;
    ov_get_buffer_raise(buffer, &info, flags);
    size_t stride = ov_binary_get_size('@', (char)info.typecode, nullptr);
    // A type code without a size of its own is treated as bytes; a stride of 0 would break the
    // division below.
    if (stride == 0) {
        stride = 1;
    }
    // Bounds count elements: for ten 2-byte elements, start 2 and end 5 give count 3, so len is 6
    // and the pointer moves on 4 bytes.
    size_t count = busio_normalize_bounds(&start, &end, info.len / stride);
    *len = count * stride;
    return (uint8_t *)info.buf + (size_t)start * stride;
}

// Expects args in the order out buffer, in buffer, out start, out end, in start, in end.
void busio_out_in_slices(const ov_arg_val_t *args, uint8_t **out, size_t *out_len, uint8_t **in, size_t *in_len) {
    *out = busio_buffer_slice(args[0].u_obj, args[2].u_int, args[3].u_int, OV_BUFFER_READ, out_len);
    *in = busio_buffer_slice(args[1].u_obj, args[4].u_int, args[5].u_int, OV_BUFFER_WRITE, in_len);
}

static const ov_rom_map_elem_t busio_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_busio)},
    {OV_ROM_QSTR(OV_QSTR_I2C), OV_ROM_PTR(&busio_i2c_type)},
    {OV_ROM_QSTR(OV_QSTR_SPI), OV_ROM_PTR(&busio_spi_type)},
    {OV_ROM_QSTR(OV_QSTR_UART), OV_ROM_PTR(&busio_uart_type)},
};
static OV_DEFINE_CONST_DICT(busio_module_globals, busio_module_globals_table);

const ov_obj_module_t ov_module_busio = {{&ov_type_module}, (ov_obj_dict_t *)&busio_module_globals};
