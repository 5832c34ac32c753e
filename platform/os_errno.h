// Error numbers as the board's operating system reports them (results are 0 or minus one of
// these). They follow the board's C library, not the host's: above 34 the two differ.
#pragma once

enum {
    OS_EPERM = 1,
    OS_ENOENT = 2,
    OS_EIO = 5,
    OS_EAGAIN = 11,
    OS_ENOMEM = 12,
    OS_EACCES = 13,
    OS_EFAULT = 14,
    OS_EBUSY = 16,
    OS_ENODEV = 19,
    OS_EINVAL = 22,
    OS_ENOSPC = 28,
    OS_ENOMSG = 35,
    OS_EDEADLK = 45,
    OS_ENOSYS = 88,
    OS_EALREADY = 120,
    OS_EDESTADDRREQ = 121,
    OS_EMSGSIZE = 122,
    OS_EPROTONOSUPPORT = 123,
    OS_EADDRNOTAVAIL = 125,
    OS_ENETRESET = 126,
    OS_EISCONN = 127,
    OS_ENOTCONN = 128,
    OS_EADDRINUSE = 112,
    OS_ETIMEDOUT = 116,
    OS_ENOTSUP = 134,
};
