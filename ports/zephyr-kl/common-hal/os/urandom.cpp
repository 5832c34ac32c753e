// os.urandom's bytes from the system's cryptographically secure generator.
#include <stddef.h>
#include <stdint.h>

#include "platform/kernel.h"

bool common_hal_os_urandom(uint8_t *buffer, uint32_t length) {
    return sys_csrand_get(buffer, length) == 0;
}
