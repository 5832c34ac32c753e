// The board module object over the port's table, and the device singletons behind the
// accessor functions (board.I2C(), board.SPI(), board.UART(), ...).
#include "platform/os_errno.h"
#include "py/runtime.h"
#include "shared-bindings/board/__init__.h"
#include "shared-bindings/busio/I2C.h"
#include "shared-bindings/busio/SPI.h"
#include "shared-bindings/busio/UART.h"
#include "shared-bindings/microcontroller/Pin.h"

const ov_obj_module_t ov_module_board = {{&ov_type_module}, (ov_obj_dict_t *)&board_module_globals};

// The audio outputs' singletons are the audio module's: it supplies this when it is linked.
extern ov_obj_t board_i2s_device_get(const board_device_t *device) __attribute__((weak));

// One statically allocated object per devicetree device: the objects outlive every run, and
// a run's first call rebuilds the one it asks for (a fresh lock, an empty receive queue).
#define BOARD_UART_RX_SIZE 128
static struct {
    const struct i2c_device *device;
    busio_i2c_obj_t obj;
} i2c_objs[3];
static struct {
    const struct spi_device *device;
    busio_spi_obj_t obj;
} spi_objs[1];
static struct {
    const struct uart_device *device;
    busio_uart_obj_t obj;
    uint8_t rx_buffer[BOARD_UART_RX_SIZE];
} uart_objs[2];

// The static record for `device` in `objs`: the one already used for it, else a free one.
template <typename T, typename D, size_t N>
static T *record_for(T (&objs)[N], const D *device) {
    for (T &r : objs) {
        if (r.device == device) {
            return &r;
        }
    }
    for (T &r : objs) {
        if (r.device == nullptr) {
            r.device = device;
            return &r;
        }
    }
    return nullptr;
}

static OV_NORETURN void no_device(void) {
    ov_raise_OSError(OS_ENODEV);
}

static ov_obj_t make_device(const board_device_t *device) {
    switch (device->kind) {
        case BOARD_DEVICE_I2C: {
            const struct i2c_device *dev = i2c_device_get(device->dt_name);
            auto *r = dev != nullptr && i2c_device_is_ready(dev) ? record_for(i2c_objs, dev) : nullptr;
            if (r == nullptr) {
                no_device();
            }
            common_hal_busio_i2c_construct_from_device(&r->obj, dev);
            return OV_OBJ_FROM_PTR(&r->obj);
        }
        case BOARD_DEVICE_SPI: {
            const struct spi_device *dev = spi_device_get(device->dt_name);
            auto *r = dev != nullptr && spi_device_is_ready(dev) ? record_for(spi_objs, dev) : nullptr;
            if (r == nullptr) {
                no_device();
            }
            common_hal_busio_spi_construct_from_device(&r->obj, dev);
            return OV_OBJ_FROM_PTR(&r->obj);
        }
        case BOARD_DEVICE_UART: {
            const struct uart_device *dev = uart_device_get(device->dt_name);
            auto *r = dev != nullptr && uart_device_is_ready(dev) ? record_for(uart_objs, dev) : nullptr;
            if (r == nullptr) {
                no_device();
            }
            common_hal_busio_uart_construct_from_device(&r->obj, dev, BOARD_UART_RX_SIZE, r->rx_buffer);
            return OV_OBJ_FROM_PTR(&r->obj);
        }
        case BOARD_DEVICE_I2S:
            break;
    }
    if (board_i2s_device_get != nullptr) {
        return board_i2s_device_get(device);
    }
    ov_raise_NotImplementedError_varg(OV_ERROR_TEXT("%q is not available in this build"), OV_QSTR_audiobusio);
}

// A bus that its program deinitialised is no use to the next caller: it is built again.
static bool usable(const board_device_t *device, ov_obj_t obj) {
    if (device->kind == BOARD_DEVICE_SPI) {
        return !common_hal_busio_spi_deinited((busio_spi_obj_t *)OV_OBJ_TO_PTR(obj));
    }
    return true;
}

ov_obj_t board_device_get(const board_device_t *device) {
    ov_obj_t obj = *device->slot;
    if (obj != OV_OBJ_NULL && obj != ov_const_none && usable(device, obj)) {
        return obj;
    }
    obj = make_device(device);
    *device->slot = obj;
    return obj;
}
