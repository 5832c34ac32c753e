// The board module's table: the named pins, then the device accessors, in the devicetree's
// order; and the accessors' singletons.
#include "ports/zephyr-kl/board_tables.h"
#include "py/runtime.h"
#include "shared-bindings/board/__init__.h"
#include "shared-bindings/microcontroller/Pin.h"

// One singleton slot per devicetree device: two UARTs, two I2S (SAI) controllers, three I2C
// controllers, and the SPI controller on the Arduino header that the simulated board adds.
static ov_obj_t board_device_slots[8];

// An accessor function over the singleton of one device.
#define BOARD_DEVICE(name, kind, dt_name, slot)                                               \
    static const board_device_t board_##name##_device = {kind, dt_name, &board_device_slots[slot]}; \
    static ov_obj_t board_##name(void) {                                                     \
        return board_device_get(&board_##name##_device);                                     \
    }                                                                                         \
    static OV_DEFINE_CONST_FUN_OBJ_0(board_##name##_obj, board_##name)

// Each of these lines makes a constant device record, an accessor function without arguments and
// the function object that the table below refers to. The last argument is an index into
// board_device_slots: it must be below the array's size and used once, or two devices would share
// one singleton.
BOARD_DEVICE(flexcomm4_lpuart4, BOARD_DEVICE_UART, "flexcomm4_lpuart4", 0);
// Three table names lead to this one accessor, FLEXCOMM2_LPUART2, ARDUINO_SERIAL and UART, so they
// share slot 1 and with it one object.
BOARD_DEVICE(flexcomm2_lpuart2, BOARD_DEVICE_UART, "flexcomm2_lpuart2", 1);
BOARD_DEVICE(sai1, BOARD_DEVICE_I2S, "sai1", 2);
BOARD_DEVICE(sai0, BOARD_DEVICE_I2S, "sai0", 3);
// Also in the table as DVP_20PIN_I2C.
BOARD_DEVICE(flexcomm7_lpi2c7, BOARD_DEVICE_I2C, "flexcomm7_lpi2c7", 4);
// Also in the table as MIKROBUS_I2C.
BOARD_DEVICE(flexcomm3_lpi2c3, BOARD_DEVICE_I2C, "flexcomm3_lpi2c3", 5);
// Reached under four names, among them I2C and ARDUINO_I2C. It has a slot of its own, apart from
// flexcomm2_lpuart2, although both names start with flexcomm2.
BOARD_DEVICE(flexcomm2_lpi2c2, BOARD_DEVICE_I2C, "flexcomm2_lpi2c2", 6);
// The one line whose first argument differs from the device name: the accessor is board_spi, the
// name in its record is "arduino_spi". Slot 7 is the last of the eight, so a further device needs
// a larger array first.
BOARD_DEVICE(spi, BOARD_DEVICE_SPI, "arduino_spi", 7);

// Pin entries hold the pin itself, while device entries hold a function that Python has to call,
// as in board.UART(). Several names may stand for one pin: RED_LED, LED, LED0 and D7 are all
// BOARD_PIN(0, 10), and A3 and USER_SW2 are both BOARD_PIN(0, 23), so using one affects the other.
// The order of entries matters because SCL occurs twice: board.SCL gives BOARD_PIN(1, 0), and
// moving the later entry ahead of it would change that to BOARD_PIN(1, 19).
static const ov_rom_map_elem_t board_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_board)},
    {OV_ROM_QSTR(OV_QSTR_board_id), OV_ROM_QSTR(OV_QSTR_nxp_frdm_mcxn947)},
    {OV_ROM_QSTR(OV_QSTR_USER_SW3), OV_ROM_PTR(BOARD_PIN(0, 6))},
    {OV_ROM_QSTR(OV_QSTR_RED_LED), OV_ROM_PTR(BOARD_PIN(0, 10))},
    {OV_ROM_QSTR(OV_QSTR_LED), OV_ROM_PTR(BOARD_PIN(0, 10))},
    {OV_ROM_QSTR(OV_QSTR_LED0), OV_ROM_PTR(BOARD_PIN(0, 10))},
    {OV_ROM_QSTR(OV_QSTR_D7), OV_ROM_PTR(BOARD_PIN(0, 10))},
    {OV_ROM_QSTR(OV_QSTR_A0), OV_ROM_PTR(BOARD_PIN(0, 14))},
    {OV_ROM_QSTR(OV_QSTR_A2), OV_ROM_PTR(BOARD_PIN(0, 15))},
    {OV_ROM_QSTR(OV_QSTR_A1), OV_ROM_PTR(BOARD_PIN(0, 22))},
    {OV_ROM_QSTR(OV_QSTR_A3), OV_ROM_PTR(BOARD_PIN(0, 23))},
    {OV_ROM_QSTR(OV_QSTR_USER_SW2), OV_ROM_PTR(BOARD_PIN(0, 23))},
    {OV_ROM_QSTR(OV_QSTR_D9), OV_ROM_PTR(BOARD_PIN(0, 24))},
    {OV_ROM_QSTR(OV_QSTR_D11), OV_ROM_PTR(BOARD_PIN(0, 25))},
    {OV_ROM_QSTR(OV_QSTR_D10), OV_ROM_PTR(BOARD_PIN(0, 26))},
    {OV_ROM_QSTR(OV_QSTR_GREEN_LED), OV_ROM_PTR(BOARD_PIN(0, 27))},
    {OV_ROM_QSTR(OV_QSTR_LED1), OV_ROM_PTR(BOARD_PIN(0, 27))},
    {OV_ROM_QSTR(OV_QSTR_D8), OV_ROM_PTR(BOARD_PIN(0, 27))},
    {OV_ROM_QSTR(OV_QSTR_D6), OV_ROM_PTR(BOARD_PIN(0, 28))},
    {OV_ROM_QSTR(OV_QSTR_D0), OV_ROM_PTR(BOARD_PIN(0, 29))},
    {OV_ROM_QSTR(OV_QSTR_D2), OV_ROM_PTR(BOARD_PIN(0, 30))},
    {OV_ROM_QSTR(OV_QSTR_D5), OV_ROM_PTR(BOARD_PIN(0, 31))},
    {OV_ROM_QSTR(OV_QSTR_SCL), OV_ROM_PTR(BOARD_PIN(1, 0))},
    {OV_ROM_QSTR(OV_QSTR_TX), OV_ROM_PTR(BOARD_PIN(1, 1))},
    {OV_ROM_QSTR(OV_QSTR_BLUE_LED), OV_ROM_PTR(BOARD_PIN(1, 2))},
    {OV_ROM_QSTR(OV_QSTR_LED2), OV_ROM_PTR(BOARD_PIN(1, 2))},
    {OV_ROM_QSTR(OV_QSTR_D4), OV_ROM_PTR(BOARD_PIN(1, 2))},
    {OV_ROM_QSTR(OV_QSTR_AN), OV_ROM_PTR(BOARD_PIN(1, 3))},
    {OV_ROM_QSTR(OV_QSTR_INT), OV_ROM_PTR(BOARD_PIN(1, 16))},
    {OV_ROM_QSTR(OV_QSTR_RX), OV_ROM_PTR(BOARD_PIN(1, 17))},
    {OV_ROM_QSTR(OV_QSTR_SDA), OV_ROM_PTR(BOARD_PIN(1, 18))},
    {OV_ROM_QSTR(OV_QSTR_SCL), OV_ROM_PTR(BOARD_PIN(1, 19))}, // a second SCL: lookups stop at the first
    {OV_ROM_QSTR(OV_QSTR_D3), OV_ROM_PTR(BOARD_PIN(1, 21))},
    {OV_ROM_QSTR(OV_QSTR_D1), OV_ROM_PTR(BOARD_PIN(1, 23))},
    {OV_ROM_QSTR(OV_QSTR_MOSI), OV_ROM_PTR(BOARD_PIN(3, 19))},
    {OV_ROM_QSTR(OV_QSTR_MISO), OV_ROM_PTR(BOARD_PIN(3, 20))},
    {OV_ROM_QSTR(OV_QSTR_CS), OV_ROM_PTR(BOARD_PIN(3, 21))},
    {OV_ROM_QSTR(OV_QSTR_SCK), OV_ROM_PTR(BOARD_PIN(3, 22))},
    {OV_ROM_QSTR(OV_QSTR_RST), OV_ROM_PTR(BOARD_PIN(3, 23))},
    {OV_ROM_QSTR(OV_QSTR_D12), OV_ROM_PTR(BOARD_PIN(4, 0))},
    {OV_ROM_QSTR(OV_QSTR_D13), OV_ROM_PTR(BOARD_PIN(4, 1))},
    {OV_ROM_QSTR(OV_QSTR_A5), OV_ROM_PTR(BOARD_PIN(4, 2))},
    {OV_ROM_QSTR(OV_QSTR_A4), OV_ROM_PTR(BOARD_PIN(4, 3))},
    {OV_ROM_QSTR(OV_QSTR_TOUCH_SDA), OV_ROM_PTR(BOARD_PIN(4, 5))},
    {OV_ROM_QSTR(OV_QSTR_TOUCH_SCL), OV_ROM_PTR(BOARD_PIN(4, 6))},
    {OV_ROM_QSTR(OV_QSTR_TOUCH_INT), OV_ROM_PTR(BOARD_PIN(4, 7))},
    {OV_ROM_QSTR(OV_QSTR_PWM), OV_ROM_PTR(BOARD_PIN(5, 7))},
    {OV_ROM_QSTR(OV_QSTR_FLEXCOMM4_LPUART4), OV_ROM_PTR(&board_flexcomm4_lpuart4_obj)},
    {OV_ROM_QSTR(OV_QSTR_FLEXCOMM2_LPUART2), OV_ROM_PTR(&board_flexcomm2_lpuart2_obj)},
    {OV_ROM_QSTR(OV_QSTR_ARDUINO_SERIAL), OV_ROM_PTR(&board_flexcomm2_lpuart2_obj)},
    {OV_ROM_QSTR(OV_QSTR_UART), OV_ROM_PTR(&board_flexcomm2_lpuart2_obj)},
    {OV_ROM_QSTR(OV_QSTR_SAI1), OV_ROM_PTR(&board_sai1_obj)},
    {OV_ROM_QSTR(OV_QSTR_SAI0), OV_ROM_PTR(&board_sai0_obj)},
    {OV_ROM_QSTR(OV_QSTR_FLEXCOMM7_LPI2C7), OV_ROM_PTR(&board_flexcomm7_lpi2c7_obj)},
    {OV_ROM_QSTR(OV_QSTR_DVP_20PIN_I2C), OV_ROM_PTR(&board_flexcomm7_lpi2c7_obj)},
    {OV_ROM_QSTR(OV_QSTR_FLEXCOMM3_LPI2C3), OV_ROM_PTR(&board_flexcomm3_lpi2c3_obj)},
    {OV_ROM_QSTR(OV_QSTR_MIKROBUS_I2C), OV_ROM_PTR(&board_flexcomm3_lpi2c3_obj)},
    {OV_ROM_QSTR(OV_QSTR_FLEXCOMM2_LPI2C2), OV_ROM_PTR(&board_flexcomm2_lpi2c2_obj)},
    {OV_ROM_QSTR(OV_QSTR_NXP_8080_TOUCH_PANEL_I2C), OV_ROM_PTR(&board_flexcomm2_lpi2c2_obj)},
    {OV_ROM_QSTR(OV_QSTR_ARDUINO_I2C), OV_ROM_PTR(&board_flexcomm2_lpi2c2_obj)},
    {OV_ROM_QSTR(OV_QSTR_I2C), OV_ROM_PTR(&board_flexcomm2_lpi2c2_obj)},
    {OV_ROM_QSTR(OV_QSTR_SPI), OV_ROM_PTR(&board_spi_obj)},
};
// Wraps the table without reordering it, which the doubled SCL name depends on.
OV_DEFINE_CONST_DICT(board_module_globals, board_module_globals_table);

// Empties the slots that the device records point to, so an accessor called afterwards finds None
// there and not the object from before. This only drops the references; it does not deinit the
// devices.
void board_devices_reset(void) {
    // The bound follows the array, so added slots are cleared too.
    for (size_t i = 0; i < OV_ARRAY_SIZE(board_device_slots); i++) {
        board_device_slots[i] = ov_const_none;
    }
}
