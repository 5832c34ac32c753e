// In-memory streams (io.StringIO, io.BytesIO) and the io module.
#ifndef OV_PY_OBJSTRINGIO_H
#define OV_PY_OBJSTRINGIO_H

#include "py/obj.h"

typedef struct _ov_obj_stringio_t {
    ov_obj_base_t base;
    vstr_t *vstr;      // the contents; null once closed
    ov_uint_t pos;     // may lie beyond the length after a seek
    ov_obj_t ref_obj;  // the str or bytes whose bytes vstr shares until the first write, or null
} ov_obj_stringio_t;

// A stream reading the bytes of str_or_bytes in place (type StringIO or BytesIO).
ov_obj_t ov_obj_stringio_new_shared(const ov_obj_type_t *type, ov_obj_t str_or_bytes);

extern const ov_obj_module_t ov_module_io;

#endif
