// usb_cdc.Serial: the stream protocol and the properties over the serial channel's layer.
#include "py/runtime.h"
#include "py/ovhal.h"
#include "py/stream.h"
#include "shared-bindings/usb_cdc/Serial.h"

// The stream poll's writable flag.
#define SERIAL_POLL_WR 0x0004

// Connects a serial channel to Python in two ways: a stream protocol table, through which the
// generic stream methods read, write and poll, and properties for timeouts, waiting bytes and
// connection. Data calls go to the usb_cdc common_hal functions, while timeouts go to the busio
// UART functions, which works because the serial object is a busio UART struct under another name.
// Output is treated as never pending, so flush, out_waiting and reset_output_buffer have nothing
// to do.
static usb_cdc_serial_obj_t *native(ov_obj_t self_in) {
    return (usb_cdc_serial_obj_t *)OV_OBJ_TO_PTR(self_in);
}

static ov_uint_t serial_read(ov_obj_t self_in, void *buf, ov_uint_t size, int *errcode) {
    // An empty read is answered here, so it never reaches the channel's read and its timeout.
    if (size == 0) {
        return 0;
    }
    return common_hal_usb_cdc_serial_read(native(self_in), (uint8_t *)buf, size, errcode);
}

static ov_uint_t serial_write(ov_obj_t self_in, const void *buf, ov_uint_t size, int *errcode) {
    return common_hal_usb_cdc_serial_write(native(self_in), (const uint8_t *)buf, size, errcode);
}

static ov_uint_t serial_ioctl(ov_obj_t self_in, ov_uint_t request, uintptr_t arg, int *errcode) {
    // Flush succeeds at once; without this case it would fall through to EINVAL below.
    if (request == OV_STREAM_FLUSH) {
        return 0;
    }
    if (request == OV_STREAM_POLL) {
        ov_uint_t ret = 0;
        // The queue is consulted only when the caller asked about reading. The answer is a subset
        // of the requested flags: asked for both with an empty queue, poll returns just the
        // writable flag.
        if ((arg & OV_STREAM_POLL_RD) != 0 && common_hal_usb_cdc_serial_get_in_waiting(native(self_in)) > 0) {
            ret |= OV_STREAM_POLL_RD;
        }
        // Writes always go: the channel takes every byte.
        ret |= arg & SERIAL_POLL_WR;
        return ret;
    }
    *errcode = OV_EINVAL;
    // This return value marks a failure and sends the caller to errcode for the reason.
    return OV_STREAM_ERROR;
}

// is_text is false, so data read comes back as bytes, not str.
static const ov_stream_p_t serial_stream_p = {
    .name = OV_PROTOCOL_STREAM,
    .read = serial_read,
    .write = serial_write,
    .ioctl = serial_ioctl,
    .is_text = false,
    .pyserial_readinto_compatibility = true,
    .pyserial_read_compatibility = true,
    .pyserial_dont_return_none_compatibility = true,
};

static ov_obj_t usb_cdc_serial_get_in_waiting_fn(ov_obj_t self_in) {
    return ov_obj_new_int_from_uint(common_hal_usb_cdc_serial_get_in_waiting(native(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(usb_cdc_serial_get_in_waiting_obj, usb_cdc_serial_get_in_waiting_fn);
// Only a getter is given, so the property is read-only.
static OV_PROPERTY_GETTER(usb_cdc_serial_in_waiting_obj, (ov_rom_obj_t)&usb_cdc_serial_get_in_waiting_obj);

static ov_obj_t usb_cdc_serial_get_out_waiting(ov_obj_t self_in) {
    (void)self_in;
    // Agrees with the poll above, which reports the channel as writable whenever asked.
    return OV_OBJ_NEW_SMALL_INT(0);
}
static OV_DEFINE_CONST_FUN_OBJ_1(usb_cdc_serial_get_out_waiting_obj, usb_cdc_serial_get_out_waiting);
static OV_PROPERTY_GETTER(usb_cdc_serial_out_waiting_obj, (ov_rom_obj_t)&usb_cdc_serial_get_out_waiting_obj);

static ov_obj_t usb_cdc_serial_reset_input_buffer(ov_obj_t self_in) {
    common_hal_usb_cdc_serial_reset_input_buffer(native(self_in));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(usb_cdc_serial_reset_input_buffer_obj, usb_cdc_serial_reset_input_buffer);

static ov_obj_t usb_cdc_serial_reset_output_buffer(ov_obj_t self_in) {
    (void)self_in;
    // Discards nothing, as no output is counted as waiting; the call is simply accepted.
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_1(usb_cdc_serial_reset_output_buffer_obj, usb_cdc_serial_reset_output_buffer);

static ov_obj_t usb_cdc_serial_get_connected(ov_obj_t self_in) {
    return ov_obj_new_bool(common_hal_usb_cdc_serial_get_connected(native(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(usb_cdc_serial_get_connected_obj, usb_cdc_serial_get_connected);
static OV_PROPERTY_GETTER(usb_cdc_serial_connected_obj, (ov_rom_obj_t)&usb_cdc_serial_get_connected_obj);

// Timeouts read as None while waiting for ever.
static ov_obj_t timeout_obj(ov_float_t seconds) {
    // Mirrors timeout_arg, which stores None as -1. Zero is a real timeout and reads back as 0.0,
    // not None.
    return seconds < 0 ? ov_const_none : ov_obj_new_float(seconds);
}

static ov_float_t timeout_arg(ov_obj_t value, qstr arg_name) {
    if (value == ov_const_none) {
        return -1;
    }
    // Negative numbers are refused, so the stored -1 can come only from None: a script passing -1
    // gets an exception, not an endless wait.
    return ov_arg_validate_obj_float_non_negative(value, 0, arg_name);
}

static ov_obj_t usb_cdc_serial_get_timeout(ov_obj_t self_in) {
    return timeout_obj(common_hal_busio_uart_get_timeout(native(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(usb_cdc_serial_get_timeout_obj, usb_cdc_serial_get_timeout);

static ov_obj_t usb_cdc_serial_set_timeout(ov_obj_t self_in, ov_obj_t value) {
    // The argument is converted before the UART call is made, so a bad value raises and leaves the
    // old timeout in place.
    common_hal_busio_uart_set_timeout(native(self_in), timeout_arg(value, OV_QSTR_timeout));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(usb_cdc_serial_set_timeout_obj, usb_cdc_serial_set_timeout);
static OV_PROPERTY_GETSET(usb_cdc_serial_timeout_obj, (ov_rom_obj_t)&usb_cdc_serial_get_timeout_obj,
    (ov_rom_obj_t)&usb_cdc_serial_set_timeout_obj);

static ov_obj_t usb_cdc_serial_get_write_timeout(ov_obj_t self_in) {
    return timeout_obj(common_hal_busio_uart_get_write_timeout(native(self_in)));
}
static OV_DEFINE_CONST_FUN_OBJ_1(usb_cdc_serial_get_write_timeout_obj, usb_cdc_serial_get_write_timeout);

static ov_obj_t usb_cdc_serial_set_write_timeout(ov_obj_t self_in, ov_obj_t value) {
    // The write timeout is set apart from the read one but follows the same rules, None included.
    common_hal_busio_uart_set_write_timeout(native(self_in), timeout_arg(value, OV_QSTR_write_timeout));
    return ov_const_none;
}
static OV_DEFINE_CONST_FUN_OBJ_2(usb_cdc_serial_set_write_timeout_obj, usb_cdc_serial_set_write_timeout);
static OV_PROPERTY_GETSET(usb_cdc_serial_write_timeout_obj, (ov_rom_obj_t)&usb_cdc_serial_get_write_timeout_obj,
    (ov_rom_obj_t)&usb_cdc_serial_set_write_timeout_obj);

// The first six entries are the generic stream methods, which reach this type's read, write and
// ioctl through its protocol slot.
static const ov_rom_map_elem_t usb_cdc_serial_locals_dict_table[] = {
    {OV_ROM_QSTR(OV_QSTR_flush), OV_ROM_PTR(&ov_stream_flush_obj)},
    {OV_ROM_QSTR(OV_QSTR_read), OV_ROM_PTR(&ov_stream_read_obj)},
    {OV_ROM_QSTR(OV_QSTR_readinto), OV_ROM_PTR(&ov_stream_readinto_obj)},
    {OV_ROM_QSTR(OV_QSTR_readline), OV_ROM_PTR(&ov_stream_readline_obj)},
    {OV_ROM_QSTR(OV_QSTR_readlines), OV_ROM_PTR(&ov_stream_readlines_obj)},
    {OV_ROM_QSTR(OV_QSTR_write), OV_ROM_PTR(&ov_stream_write_obj)},
    {OV_ROM_QSTR(OV_QSTR_in_waiting), OV_ROM_PTR(&usb_cdc_serial_in_waiting_obj)},
    {OV_ROM_QSTR(OV_QSTR_out_waiting), OV_ROM_PTR(&usb_cdc_serial_out_waiting_obj)},
    {OV_ROM_QSTR(OV_QSTR_reset_input_buffer), OV_ROM_PTR(&usb_cdc_serial_reset_input_buffer_obj)},
    {OV_ROM_QSTR(OV_QSTR_reset_output_buffer), OV_ROM_PTR(&usb_cdc_serial_reset_output_buffer_obj)},
    {OV_ROM_QSTR(OV_QSTR_timeout), OV_ROM_PTR(&usb_cdc_serial_timeout_obj)},
    {OV_ROM_QSTR(OV_QSTR_write_timeout), OV_ROM_PTR(&usb_cdc_serial_write_timeout_obj)},
    {OV_ROM_QSTR(OV_QSTR_connected), OV_ROM_PTR(&usb_cdc_serial_connected_obj)},
};
static OV_DEFINE_CONST_DICT(usb_cdc_serial_locals_dict, usb_cdc_serial_locals_dict_table);

// The special accessors flag is needed for the property objects in the dictionary to run their
// getters and setters. There is no make_new, so scripts cannot construct a Serial; the module
// hands out the channels' objects.
OV_DEFINE_CONST_OBJ_TYPE(usb_cdc_serial_type, OV_QSTR_Serial, OV_TYPE_FLAG_ITER_IS_STREAM | OV_TYPE_FLAG_HAS_SPECIAL_ACCESSORS,
    protocol, &serial_stream_p,
    locals_dict, &usb_cdc_serial_locals_dict);
