// Byte sources for the lexer: a reader hands out one byte at a time and is closed when lexing ends.
// The memory reader lives here; the file reader over the virtual filesystem is its own module.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "py/qstr.h"

// Returned by readbyte at the end of input (all bits set).
#define OV_READER_EOF ((uint32_t)-1)

// free_len of a memory reader whose buffer is in read-only storage: never freed.
#define OV_READER_MEM_ROM ((size_t)-1)

typedef struct _ov_reader_t {
    void *data;
    uint32_t (*readbyte)(void *data); // next byte 0..255, or OV_READER_EOF
    void (*close)(void *data);
} ov_reader_t;

typedef struct _ov_reader_mem_t {
    size_t free_len; // 0: keep the buffer; OV_READER_MEM_ROM: read-only, keep it; else free that many bytes
    const uint8_t *beg;
    const uint8_t *cur;
    const uint8_t *end;
} ov_reader_mem_t;

// Reads len bytes at buf.  The reader state is allocated on the heap and released by close.
void ov_reader_new_mem(ov_reader_t *reader, const uint8_t *buf, size_t len, size_t free_len);

// Reads a file through the virtual filesystem (raises OSError when it cannot be opened).
void ov_reader_new_file(ov_reader_t *reader, qstr filename);
