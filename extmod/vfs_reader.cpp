// The byte reader that the lexer and the module loader use: a file opened "rb" through the
// filesystem layer, read in chunks into a small buffer.
#include <string.h>

#include "extmod/vfs.h"
#include "py/reader.h"
#include "py/runtime.h"
#include "py/stream.h"

#define READER_BUF_SIZE (255)

typedef struct _ov_reader_vfs_t {
    ov_obj_t file;
    uint8_t bufpos;
    uint8_t buflen;
    uint8_t bufsize;
    uint8_t buf[];
} ov_reader_vfs_t;

static uint32_t reader_readbyte(void *data) {
    ov_reader_vfs_t *r = (ov_reader_vfs_t *)data;
    if (r->bufpos >= r->buflen) {
        // A short chunk was the end of the file.
        if (r->buflen < r->bufsize) {
            return OV_READER_EOF;
        }
        int err = 0;
        const ov_stream_p_t *stream = ov_get_stream_raise(r->file, OV_STREAM_OP_READ);
        ov_uint_t n = stream->read(r->file, r->buf, r->bufsize, &err);
        if (n == OV_STREAM_ERROR || n == 0) {
            r->buflen = 0;
            r->bufsize = 1;  // stays at the end from now on
            return OV_READER_EOF;
        }
        r->buflen = (uint8_t)n;
        r->bufpos = 0;
    }
    return r->buf[r->bufpos++];
}

static void reader_close(void *data) {
    ov_reader_vfs_t *r = (ov_reader_vfs_t *)data;
    ov_obj_t call[2];
    ov_load_method(r->file, OV_QSTR_close, call);
    ov_call_method_n_kw(0, 0, call);
    m_del(uint8_t, r, sizeof(ov_reader_vfs_t) + r->bufsize);
}

void ov_reader_new_file(ov_reader_t *reader, qstr filename) {
    ov_obj_t args[2] = {OV_OBJ_NEW_QSTR(filename), OV_OBJ_NEW_QSTR(OV_QSTR_rb)};
    ov_obj_t file = ov_vfs_open(2, args, NULL);
    const ov_stream_p_t *stream = ov_get_stream_raise(file, OV_STREAM_OP_READ);
    ov_reader_vfs_t *r = (ov_reader_vfs_t *)m_new(uint8_t, sizeof(ov_reader_vfs_t) + READER_BUF_SIZE);
    r->file = file;
    r->bufsize = READER_BUF_SIZE;
    r->bufpos = 0;
    int err = 0;
    ov_uint_t n = stream->read(file, r->buf, r->bufsize, &err);
    if (n == OV_STREAM_ERROR) {
        ov_raise_OSError(err);
    }
    r->buflen = (uint8_t)n;
    reader->data = r;
    reader->readbyte = reader_readbyte;
    reader->close = reader_close;
}
