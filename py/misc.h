// Small shared helpers of the core: attributes, heap allocation macros and the growable
// byte buffer vstr_t.
#ifndef OV_PY_MISC_H
#define OV_PY_MISC_H

#include <stdarg.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "py/ovconfig.h"

#define OV_NORETURN __attribute__((noreturn))
#define OV_NOINLINE __attribute__((noinline))
#define OV_ALWAYSINLINE __attribute__((always_inline))
#define OV_LIKELY(x) __builtin_expect(!!(x), 1)
#define OV_UNLIKELY(x) __builtin_expect(!!(x), 0)
#define OV_FALLTHROUGH [[fallthrough]];
#define OV_ARRAY_SIZE(a) (sizeof(a) / sizeof((a)[0]))
#define OV_ALIGN_UP(x, a) (((x) + ((a) - 1)) & ~((size_t)(a) - 1))
#define OV_ALIGN_DOWN(x, a) ((x) & ~((size_t)(a) - 1))
#define OV_MIN(a, b) ((a) < (b) ? (a) : (b))
#define OV_MAX(a, b) ((a) > (b) ? (a) : (b))
#define OV_STRINGIFY_(x) #x
#define OV_STRINGIFY(x) OV_STRINGIFY_(x)

typedef uint8_t byte;
typedef uint32_t unichar;  // a Unicode code point

// ---- Heap allocation (py/gc.cpp) -------------------------------------------------------
// Option bits of m_malloc_helper.
#define M_MALLOC_OPT_RAISE (2)      // raise MemoryError instead of returning null
#define M_MALLOC_OPT_COLLECT (4)    // the block's words are scanned for pointers
#define M_MALLOC_OPT_FINALISER (8)  // __del__ is looked up when the block dies

void *m_malloc_helper(size_t num_bytes, unsigned flags);
void *m_malloc(size_t num_bytes);                         // raises, scanned, zeroed
void *m_malloc_maybe(size_t num_bytes);                   // null on failure, scanned
void *m_malloc0(size_t num_bytes);                        // same as m_malloc
void *m_malloc_without_collect(size_t num_bytes);         // raises, plain data
void *m_malloc_maybe_without_collect(size_t num_bytes);   // null on failure, plain data
void *m_malloc_with_finaliser(size_t num_bytes);          // raises, scanned, finaliser
void *m_realloc(void *ptr, size_t new_num_bytes);         // moves when needed; raises unless 0
void *m_realloc_maybe(void *ptr, size_t new_num_bytes, bool allow_move);
void m_free(void *ptr);
OV_NORETURN void m_malloc_fail(size_t num_bytes);

// Size of num elements; an overflowing product becomes SIZE_MAX, which no allocation satisfies,
// so a count read from outside input gives MemoryError instead of a short block.
static inline size_t m_size_of(size_t elem_size, size_t num) {
    size_t n;
    return __builtin_mul_overflow(elem_size, num, &n) ? SIZE_MAX : n;
}
static inline size_t m_size_of_var(size_t head_size, size_t elem_size, size_t num) {
    size_t n;
    return __builtin_add_overflow(head_size, m_size_of(elem_size, num), &n) ? SIZE_MAX : n;
}

#define m_new(type, num) ((type *)(m_malloc(m_size_of(sizeof(type), (num)))))
#define m_new0(type, num) ((type *)(m_malloc0(m_size_of(sizeof(type), (num)))))
#define m_new_maybe(type, num) ((type *)(m_malloc_maybe(m_size_of(sizeof(type), (num)))))
#define m_new_obj(type) (m_new(type, 1))
#define m_new_obj_maybe(type) (m_new_maybe(type, 1))
#define m_renew(type, ptr, old_num, new_num) \
    ((type *)(m_realloc((ptr), m_size_of(sizeof(type), (new_num)))))
#define m_renew_maybe(type, ptr, old_num, new_num, allow_move) \
    ((type *)(m_realloc_maybe((ptr), m_size_of(sizeof(type), (new_num)), (allow_move))))
#define m_del(type, ptr, num) ((void)(num), m_free(ptr))
#define m_del_obj(type, ptr) (m_del(type, ptr, 1))

// ---- Growable byte buffer (py/vstr.cpp) ------------------------------------------------
// A buffer in the interpreter heap, or a caller's fixed buffer (fixed_buf) that never grows:
// growing a fixed buffer raises RuntimeError.
typedef struct _vstr_t {
    size_t alloc;
    size_t len;
    char *buf;
    bool fixed_buf;
} vstr_t;

struct _ov_print_t;

#define VSTR_FIXED(vstr, alloc) \
    vstr_t vstr;                \
    char vstr##_buf[(alloc)];   \
    vstr_init_fixed_buf(&vstr, (alloc), vstr##_buf);

void vstr_init(vstr_t *vstr, size_t alloc);
void vstr_init_len(vstr_t *vstr, size_t len);
void vstr_init_fixed_buf(vstr_t *vstr, size_t alloc, char *buf);
void vstr_init_print(vstr_t *vstr, size_t alloc, struct _ov_print_t *print);
void vstr_clear(vstr_t *vstr);
vstr_t *vstr_new(size_t alloc);
void vstr_free(vstr_t *vstr);
static inline void vstr_reset(vstr_t *vstr) { vstr->len = 0; }
static inline char *vstr_str(vstr_t *vstr) { return vstr->buf; }
static inline size_t vstr_len(vstr_t *vstr) { return vstr->len; }
void vstr_hint_size(vstr_t *vstr, size_t size);
void vstr_ensure_extra(vstr_t *vstr, size_t size);
char *vstr_extend(vstr_t *vstr, size_t size);
char *vstr_add_len(vstr_t *vstr, size_t len);
char *vstr_null_terminated_str(vstr_t *vstr);
void vstr_add_byte(vstr_t *vstr, byte v);
void vstr_add_char(vstr_t *vstr, unichar chr);
void vstr_add_str(vstr_t *vstr, const char *str);
void vstr_add_strn(vstr_t *vstr, const char *str, size_t len);
void vstr_ins_byte(vstr_t *vstr, size_t byte_pos, byte b);
void vstr_ins_char(vstr_t *vstr, size_t char_pos, unichar chr);
void vstr_cut_head_bytes(vstr_t *vstr, size_t bytes_to_cut);
void vstr_cut_tail_bytes(vstr_t *vstr, size_t bytes_to_cut);
void vstr_cut_out_bytes(vstr_t *vstr, size_t byte_pos, size_t bytes_to_cut);
void vstr_printf(vstr_t *vstr, const char *fmt, ...);
void vstr_vprintf(vstr_t *vstr, const char *fmt, va_list ap);

// Writes the UTF-8 form of c to buf (room for 4 bytes) and returns its length.
size_t ov_utf8_encode(unichar c, byte *buf);

#endif
