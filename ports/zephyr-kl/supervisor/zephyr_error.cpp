// Operating-system error codes become OSError with the positive code; the log says which.
#include "ports/zephyr-kl/supervisor/zephyr_error.h"

#include "platform/kernel.h"
#include "platform/os_errno.h"
#include "py/objexcept.h"

// Lets a caller hand over a kernel result directly and carry on only when it was zero. It expects
// the negative error convention: the sign is flipped once to pick the name to print and again for
// the exception, so -OS_EINVAL prints EINVAL and raises with OS_EINVAL.
void raise_zephyr_error(int err) {
    if (err == 0) {
        return;
    }
    switch (-err) {
        case OS_ENOTSUP: printk("ENOTSUP\n"); break;
        case OS_ENOTCONN: printk("ENOTCONN\n"); break;
        case OS_EISCONN: printk("EISCONN\n"); break;
        case OS_ENETRESET: printk("ENETRESET\n"); break;
        case OS_EADDRNOTAVAIL: printk("EADDRNOTAVAIL\n"); break;
        case OS_EPROTONOSUPPORT: printk("EPROTONOSUPPORT\n"); break;
        case OS_EMSGSIZE: printk("EMSGSIZE\n"); break;
        case OS_EDESTADDRREQ: printk("EDESTADDRREQ\n"); break;
        case OS_EALREADY: printk("EALREADY\n"); break;
        case OS_EADDRINUSE: printk("EADDRINUSE\n"); break;
        case OS_ENOSYS: printk("ENOSYS\n"); break;
        case OS_EINVAL: printk("EINVAL\n"); break;
        case OS_EIO: printk("EIO\n"); break;
        // An unlisted code still raises; the log shows it with its sign as received.
        default: printk("Zephyr error %d\n", err); break;
    }
    ov_raise_OSError(-err);
}
