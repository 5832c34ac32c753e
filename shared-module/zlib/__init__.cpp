// zlib.decompress over the DEFLATE decoder: the whole output is one heap block that doubles as
// the history window, grown 256 bytes at a time and handed to the result without a copy.
#include "lib/inflate/inflate.h"
#include "py/runtime.h"
#include "shared-bindings/zlib/__init__.h"

#define GROW_STEP 256

ov_obj_t common_hal_zlib_decompress(ov_obj_t data, ov_int_t wbits) {
    ov_buffer_info_t bufinfo;
    ov_get_buffer_raise(data, &bufinfo, OV_BUFFER_READ);

    // On the heap, zero-filled and scanned: it holds the only pointer to the output block.
    struct uzlib_uncomp *d = m_new0(struct uzlib_uncomp, 1);
    uzlib_uncompress_init(d, NULL, 0);

    // A first guess: the input's size rounded up to 16 (never empty, so the block has a head).
    size_t alloc = bufinfo.len > SIZE_MAX - 16 ? SIZE_MAX : OV_ALIGN_UP(bufinfo.len, 16);
    if (alloc == 0) {
        alloc = 16;
    }
    uint8_t *out = (uint8_t *)m_malloc_without_collect(alloc);
    d->dest_start = d->dest = out;
    d->dest_limit = out + alloc;
    d->source = (const uint8_t *)bufinfo.buf;
    d->source_limit = d->source + bufinfo.len;

    int st = 0;
    if (wbits >= 16) {
        st = uzlib_gzip_parse_header(d);
    } else if (wbits >= 0) {
        st = uzlib_zlib_parse_header(d);
    }
    while (st >= 0) {
        st = uzlib_uncompress_chksum(d);
        if (st == UZLIB_DONE) {
            size_t len = (size_t)(d->dest - d->dest_start);
            // An empty result keeps a one-byte block: a bytearray's items are never null.
            out = (uint8_t *)m_realloc(d->dest_start, len ? len : 1);
            m_free(d);
            return ov_obj_new_bytearray_by_ref(len, out);
        }
        if (st == UZLIB_OK) {
            size_t used = (size_t)(d->dest - d->dest_start);
            if (alloc > SIZE_MAX - GROW_STEP) {
                m_malloc_fail(SIZE_MAX);
            }
            alloc += GROW_STEP;
            out = (uint8_t *)m_realloc(d->dest_start, alloc);
            d->dest_start = out;
            d->dest = out + used;
            d->dest_limit = out + alloc;
        }
    }
    ov_raise_type_arg(&ov_type_ValueError, OV_OBJ_NEW_SMALL_INT(st));
}
