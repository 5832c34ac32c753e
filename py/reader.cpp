// The memory reader: a lexer's source held in a buffer.
#include "py/reader.h"

#include "py/misc.h"

// Serves a lexer bytes from a buffer through two callbacks that share a heap-allocated state. The
// cursor moves from beg to end, and further reads there keep returning OV_READER_EOF.
static uint32_t mem_readbyte(void *data) {
    ov_reader_mem_t *reader = (ov_reader_mem_t *)data;
    if (reader->cur < reader->end) {
        return *reader->cur++;
    }
    return OV_READER_EOF;
}

static void mem_close(void *data) {
    ov_reader_mem_t *reader = (ov_reader_mem_t *)data;
    if (reader->free_len > 0 && reader->free_len != OV_READER_MEM_ROM) {
        m_del(char, (char *)reader->beg, reader->free_len);
    }
    // The state goes last, because the buffer's address and length are read from it.
    m_del_obj(ov_reader_mem_t, reader);
}

void ov_reader_new_mem(ov_reader_t *reader, const uint8_t *buf, size_t len, size_t free_len) {
    ov_reader_mem_t *rm = m_new_obj(ov_reader_mem_t);
    rm->free_len = free_len;
    rm->beg = buf;
    rm->cur = buf;
    rm->end = buf + len;
    reader->data = rm;
    reader->readbyte = mem_readbyte;
    reader->close = mem_close;
}
