// Start/end bounds of a buffer slice as the bus methods take them: negative values count from
// the end, an end past the length is clamped, and an end before the start selects nothing.
#pragma once

#include <stddef.h>

#include "py/obj.h"

static inline size_t busio_normalize_bounds(ov_int_t *start, ov_int_t *end, size_t length) {
    ov_int_t len = (ov_int_t)length;
    if (*end < 0) {
        *end += len;
    } else if (*end > len) {
        *end = len;
    }
    if (*start < 0) {
        *start += len;
    }
    // Out-of-range starts would point outside the buffer; they select nothing.
    if (*start < 0) {
        *start = 0;
    }
    if (*end < 0) {
        *end = 0;
    }
    if (*start > len) {
        *start = len;
    }
    return *end < *start ? 0 : (size_t)(*end - *start);
}
