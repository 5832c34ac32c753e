// The board module object over the port's table, and the device singletons behind the
// accessor functions (board.I2C(), board.UART(), ...).
#include "py/runtime.h"
#include "shared-bindings/board/__init__.h"
#include "shared-bindings/microcontroller/Pin.h"

const ov_obj_module_t ov_module_board = {{&ov_type_module}, (ov_obj_dict_t *)&board_module_globals};

ov_obj_t board_device_get(const board_device_t *device) {
    if (*device->slot != OV_OBJ_NULL && *device->slot != ov_const_none) {
        return *device->slot;
    }
    // The bus and audio classes that wrap these devices are not part of this firmware yet, so
    // no object can be made: say which module is missing rather than handing out a stand-in.
    qstr module = OV_QSTR_busio;
    if (device->kind == BOARD_DEVICE_I2S) {
        module = OV_QSTR_audiobusio;
    }
    ov_raise_NotImplementedError_varg(OV_ERROR_TEXT("%q is not available in this build"), module);
}
