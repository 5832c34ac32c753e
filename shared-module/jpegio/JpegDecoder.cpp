// JpegDecoder: feeds the JPEG decoder from a buffer or a stream and copies each decoded block
// into the destination bitmap through bitmaptools' blit, clipped to the requested rectangle.
#include <stddef.h>
#include <string.h>

#include "extmod/vfs.h"
#include "py/runtime.h"
#include "py/stream.h"
#include "shared-bindings/bitmaptools/__init__.h"
#include "shared-bindings/jpegio/JpegDecoder.h"

static jpegio_jpegdecoder_obj_t *self_of(JDEC *jd) {
    return (jpegio_jpegdecoder_obj_t *)((uint8_t *)jd - offsetof(jpegio_jpegdecoder_obj_t, decoder));
}

static size_t buffer_input(JDEC *jd, uint8_t *buf, size_t n) {
    jpegio_jpegdecoder_obj_t *self = self_of(jd);
    size_t k = n < self->bufinfo.len ? n : self->bufinfo.len;
    if (buf != nullptr) {
        memcpy(buf, self->bufinfo.buf, k);
    }
    self->bufinfo.buf = (uint8_t *)self->bufinfo.buf + k;
    self->bufinfo.len -= k;
    return k;
}

static size_t stream_read(jpegio_jpegdecoder_obj_t *self, uint8_t *buf, size_t n) {
    int err = 0;
    ov_uint_t got = ov_stream_rw(self->data_obj, buf, (ov_uint_t)n, &err, OV_STREAM_RW_READ);
    if (err != 0) {
        self->data_obj = OV_OBJ_NULL;  // a failure leaves no image open
        ov_raise_OSError(err);
    }
    return got;
}

static size_t stream_input(JDEC *jd, uint8_t *buf, size_t n) {
    jpegio_jpegdecoder_obj_t *self = self_of(jd);
    if (buf != nullptr) {
        return stream_read(self, buf, n);
    }
    uint8_t scratch[512];
    size_t done = 0;
    while (done < n) {
        size_t want = n - done < sizeof(scratch) ? n - done : sizeof(scratch);
        size_t got = stream_read(self, scratch, want);
        if (got == 0) {
            break;
        }
        done += got;
    }
    return done;
}

static void raise_jresult(JRESULT r) {
    switch (r) {
        case JDR_INTR:
            ov_raise_RuntimeError(OV_ERROR_TEXT("Interrupted by output function"));
        case JDR_INP:
            ov_raise_RuntimeError(OV_ERROR_TEXT("Device error or wrong termination of input stream"));
        case JDR_MEM1:
            ov_raise_RuntimeError(OV_ERROR_TEXT("Insufficient memory pool for the image"));
        case JDR_MEM2:
            ov_raise_RuntimeError(OV_ERROR_TEXT("Insufficient stream input buffer"));
        case JDR_PAR:
            ov_raise_RuntimeError(OV_ERROR_TEXT("Parameter error"));
        case JDR_FMT1:
            ov_raise_RuntimeError(OV_ERROR_TEXT("Data format error (may be broken data)"));
        case JDR_FMT2:
            ov_raise_RuntimeError(OV_ERROR_TEXT("Right format but not supported"));
        case JDR_FMT3:
            ov_raise_RuntimeError(OV_ERROR_TEXT("Unsupported JPEG (may be progressive)"));
        default:
            ov_raise_msg(&ov_type_RuntimeError, nullptr);
    }
}

void common_hal_jpegio_jpegdecoder_construct(jpegio_jpegdecoder_obj_t *self) {
    self->data_obj = OV_OBJ_NULL;
    self->dest = nullptr;
}

ov_obj_t common_hal_jpegio_jpegdecoder_open(jpegio_jpegdecoder_obj_t *self, ov_obj_t data_source) {
    self->data_obj = OV_OBJ_NULL;
    ov_obj_t source = data_source;
    if (ov_obj_is_str(source)) {
        ov_obj_t open_args[2] = {source, OV_OBJ_NEW_QSTR(OV_QSTR_rb)};
        source = ov_vfs_open(2, open_args, nullptr);
    }
    const ov_stream_p_t *stream = (const ov_stream_p_t *)ov_proto_get(OV_PROTOCOL_STREAM, source);
    jd_infunc_t input;
    if (stream != nullptr && stream->read != nullptr && !stream->is_text) {
        input = stream_input;
    } else if (ov_get_buffer(source, &self->bufinfo, OV_BUFFER_READ)) {
        input = buffer_input;
    } else {
        ov_raise_TypeError_varg(OV_ERROR_TEXT("%q must be of type %q, %q, or %q, not %q"), (qstr)OV_QSTR_data_source,
            (qstr)OV_QSTR_str, (qstr)OV_QSTR_BytesIO, (qstr)OV_QSTR_ReadableBuffer, ov_obj_get_type_qstr(source));
    }
    self->data_obj = source;
    JRESULT r = jd_prepare(&self->decoder, input, self->workspace, sizeof(self->workspace), nullptr);
    if (r != JDR_OK) {
        self->data_obj = OV_OBJ_NULL;
        raise_jresult(r);
    }
    ov_obj_t size[2] = {OV_OBJ_NEW_SMALL_INT(self->decoder.width), OV_OBJ_NEW_SMALL_INT(self->decoder.height)};
    return ov_obj_new_tuple(2, size);
}

// Copies one decoded block (w x h RGB565 values, rows packed) into the destination.
static int block_output(JDEC *jd, void *pixels, JRECT *rect) {
    jpegio_jpegdecoder_obj_t *self = self_of(jd);
    int w = rect->right - rect->left + 1, h = rect->bottom - rect->top + 1;
    int c1 = self->lim.x1 - rect->left, c2 = self->lim.x2 - rect->left;
    int r1 = self->lim.y1 - rect->top, r2 = self->lim.y2 - rect->top;
    c2 = c2 < w ? c2 : w;
    r2 = r2 < h ? r2 : h;
    int dx = self->x, dy = self->y;
    if (c1 < 0) {
        dx -= c1;
        c1 = 0;
    }
    if (r1 < 0) {
        dy -= r1;
        r1 = 0;
    }
    if (c2 <= c1 || r2 <= r1) {
        return 1;  // outside the clip rectangle
    }
    // A bitmap's rows are whole words: an odd-width block is copied to rows with one pad value.
    uint32_t padded[8 * 16];
    uint32_t *data = (uint32_t *)pixels;
    int stride = (w + 1) / 2;
    if (w & 1) {
        const uint16_t *src = (const uint16_t *)pixels;
        for (int j = 0; j < h; j++) {
            memcpy((uint16_t *)(padded + j * stride), src + j * w, (size_t)w * 2);
        }
        data = padded;
    }
    displayio_bitmap_t block;
    memset(&block, 0, sizeof(block));
    block.base.type = self->dest->base.type;
    block.width = (uint16_t)w;
    block.height = (uint16_t)h;
    block.data = data;
    block.stride = (uint16_t)stride;
    block.bits_per_value = 16;
    block.bitmask = 0xFFFF;
    block.read_only = true;
    common_hal_bitmaptools_blit(self->dest, &block, dx, dy, c1, r1, c2, r2,
        self->skip_source_index_none ? BITMAPTOOLS_NO_SKIP : (int64_t)self->skip_source_index,
        self->skip_dest_index_none ? BITMAPTOOLS_NO_SKIP : (int64_t)self->skip_dest_index);
    return 1;
}

void common_hal_jpegio_jpegdecoder_decode_into(jpegio_jpegdecoder_obj_t *self, displayio_bitmap_t *bitmap,
    int scale, int16_t x, int16_t y, const bitmaptools_rect_t *lim, int64_t skip_source_index,
    int64_t skip_dest_index) {
    if (self->data_obj == OV_OBJ_NULL) {
        ov_raise_RuntimeError_varg(OV_ERROR_TEXT("%q() without %q()"), OV_QSTR_decode, OV_QSTR_open);
    }
    self->dest = bitmap;
    self->x = (uint16_t)x;
    self->y = (uint16_t)y;
    self->lim = *lim;
    self->skip_source_index_none = skip_source_index == BITMAPTOOLS_NO_SKIP;
    self->skip_source_index = (uint32_t)skip_source_index;
    self->skip_dest_index_none = skip_dest_index == BITMAPTOOLS_NO_SKIP;
    self->skip_dest_index = (uint32_t)skip_dest_index;
    JRESULT r = jd_decomp(&self->decoder, block_output, (uint8_t)scale);
    self->data_obj = OV_OBJ_NULL;
    self->dest = nullptr;
    if (r != JDR_OK) {
        raise_jresult(r);
    }
}
