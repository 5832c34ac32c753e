// What the modules ask of the board itself: its banner, device id and random source. The
// emulated board has neither an id register nor a random generator.
#include <string.h>

#include "platform/mps2/mps2.h"
#include "shared-bindings/os/__init__.h"
#include "supervisor/shared/run_cycle.h"

#ifndef OV_VERSION
#define OV_VERSION "0.0.0"
#endif
#ifndef OV_BUILD_DATE
#define OV_BUILD_DATE "unknown date"
#endif

const char supervisor_version_banner[] = "Kelvantir " OV_VERSION " on " OV_BUILD_DATE "; mps2-an505 with Cortex-M33";

void common_hal_mcu_processor_get_uid(uint8_t raw_id[]) {
    memset(raw_id, 0, 32);
}

// No entropy source: os.urandom reports it rather than handing out predictable bytes.
bool common_hal_os_urandom(uint8_t *buffer, uint32_t length) {
    (void)buffer;
    (void)length;
    return false;
}
