// Exceptions: the exception and traceback objects, the built-in hierarchy, the raise helpers
// and the compressed store of message texts.
//
// Every message the firmware raises or prints is written as OV_ERROR_TEXT("...") with a
// string literal directly inside the parentheses (adjacent literals are joined). The build
// collects these literals from the sources (tools/makemsgs.py), compresses them, and the
// macro turns into a pointer to the compressed record at compile time; a literal the build
// has not seen yet is a compile error, fixed by rebuilding.
#ifndef OV_PY_OBJEXCEPT_H
#define OV_PY_OBJEXCEPT_H

#include <stdarg.h>

#include "py/obj.h"

// ---- Compressed messages ------------------------------------------------------------------
typedef const struct _ov_rom_error_text_t *ov_rom_error_text_t;

extern const uint8_t ov_msg_data[];

typedef struct _ov_msg_index_entry_t {
    uint32_t hash;
    uint32_t offset;
} ov_msg_index_entry_t;

#include "genhdr/msgindex.generated.h"

// Texts are found by a 32-bit FNV-1a hash of their bytes; the generator guarantees that the
// hashes of all catalogued texts differ.
consteval uint32_t ov_msg_text_hash(const char *s) {
    uint32_t h = 2166136261u;
    for (; *s; ++s) {
        h = (h ^ (uint8_t)*s) * 16777619u;
    }
    return h;
}
void ov_message_missing_from_catalogue_rebuild_to_refresh(void);
consteval uint32_t ov_msg_offset_of(const char *s) {
    uint32_t h = ov_msg_text_hash(s);
    size_t lo = 0, hi = OV_ARRAY_SIZE(ov_msg_index);
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (ov_msg_index[mid].hash < h) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    if (lo >= OV_ARRAY_SIZE(ov_msg_index) || ov_msg_index[lo].hash != h) {
        ov_message_missing_from_catalogue_rebuild_to_refresh();
    }
    return ov_msg_index[lo].offset;
}
#define OV_ERROR_TEXT(s) ((ov_rom_error_text_t)(ov_msg_data + ov_msg_offset_of(s)))

// Buffer size (including the terminator) that decompress() needs.
size_t decompress_length(ov_rom_error_text_t msg);
// Writes the NUL-terminated text into buf (decompress_length bytes) and returns buf.
char *decompress(ov_rom_error_text_t msg, char *buf);
void serial_write_compressed(ov_rom_error_text_t msg);

// ---- Exception objects ----------------------------------------------------------------------
typedef struct _ov_obj_traceback_t {
    ov_obj_base_t base;
    uint16_t alloc;  // words
    uint16_t len;    // words; entries of three: file qstr, line, block qstr (0 = unknown)
    size_t *data;
} ov_obj_traceback_t;

typedef struct _ov_obj_exception_t {
    ov_obj_base_t base;
    ov_obj_tuple_t *args;
    ov_obj_traceback_t *traceback;  // the shared empty traceback, a traceback, or null
    ov_obj_t cause;                 // OV_OBJ_NULL when absent
    ov_obj_t context;               // OV_OBJ_NULL when absent
    bool suppress_context;
    bool marked;  // being printed as part of a chain (cycle guard)
} ov_obj_exception_t;

extern const ov_obj_traceback_t ov_const_empty_traceback_obj;

// Every built-in exception type below BaseException, with its base.
// Every built-in exception type below BaseException: (name, name qstr, base).
#define OV_EXCEPTION_TYPES(X)                               \
    X(SystemExit, OV_QSTR_SystemExit, BaseException)        \
    X(KeyboardInterrupt, OV_QSTR_KeyboardInterrupt, BaseException) \
    X(GeneratorExit, OV_QSTR_GeneratorExit, BaseException)  \
    X(ReloadException, OV_QSTR_ReloadException, BaseException) \
    X(Exception, OV_QSTR_Exception, BaseException)          \
    X(ArithmeticError, OV_QSTR_ArithmeticError, Exception)  \
    X(AssertionError, OV_QSTR_AssertionError, Exception)    \
    X(AttributeError, OV_QSTR_AttributeError, Exception)    \
    X(EOFError, OV_QSTR_EOFError, Exception)                \
    X(ImportError, OV_QSTR_ImportError, Exception)          \
    X(LookupError, OV_QSTR_LookupError, Exception)          \
    X(MemoryError, OV_QSTR_MemoryError, Exception)          \
    X(NameError, OV_QSTR_NameError, Exception)              \
    X(OSError, OV_QSTR_OSError, Exception)                  \
    X(RuntimeError, OV_QSTR_RuntimeError, Exception)        \
    X(StopAsyncIteration, OV_QSTR_StopAsyncIteration, Exception) \
    X(StopIteration, OV_QSTR_StopIteration, Exception)      \
    X(SyntaxError, OV_QSTR_SyntaxError, Exception)          \
    X(TypeError, OV_QSTR_TypeError, Exception)              \
    X(ValueError, OV_QSTR_ValueError, Exception)            \
    X(Warning, OV_QSTR_Warning, Exception)                  \
    X(OverflowError, OV_QSTR_OverflowError, ArithmeticError) \
    X(ZeroDivisionError, OV_QSTR_ZeroDivisionError, ArithmeticError) \
    X(IndexError, OV_QSTR_IndexError, LookupError)          \
    X(KeyError, OV_QSTR_KeyError, LookupError)              \
    X(ConnectionError, OV_QSTR_ConnectionError, OSError)    \
    X(TimeoutError, OV_QSTR_TimeoutError, OSError)          \
    X(BrokenPipeError, OV_QSTR_BrokenPipeError, ConnectionError) \
    X(NotImplementedError, OV_QSTR_NotImplementedError, RuntimeError) \
    X(IndentationError, OV_QSTR_IndentationError, SyntaxError) \
    X(UnicodeError, OV_QSTR_UnicodeError, ValueError)       \
    X(FutureWarning, OV_QSTR_FutureWarning, Warning)

extern const ov_obj_type_t ov_type_BaseException;
#define OV_DECLARE_EXC_TYPE(name, qname, base) extern const ov_obj_type_t ov_type_##name;
OV_EXCEPTION_TYPES(OV_DECLARE_EXC_TYPE)
#undef OV_DECLARE_EXC_TYPE

ov_obj_t ov_obj_exception_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *args);
void ov_obj_exception_print(const ov_print_t *print, ov_obj_t o_in, ov_print_kind_t kind);
void ov_obj_exception_attr(ov_obj_t self_in, qstr attr, ov_obj_t *dest);

// Constructors; none of them raises: memory shortage degrades to the emergency exception,
// an empty argument tuple or an empty message.
ov_obj_t ov_obj_new_exception(const ov_obj_type_t *exc_type);
ov_obj_t ov_obj_new_exception_arg1(const ov_obj_type_t *exc_type, ov_obj_t arg);
ov_obj_t ov_obj_new_exception_args(const ov_obj_type_t *exc_type, size_t n_args, const ov_obj_t *args);
ov_obj_t ov_obj_new_exception_msg(const ov_obj_type_t *exc_type, ov_rom_error_text_t msg);
ov_obj_t ov_obj_new_exception_msg_varg(const ov_obj_type_t *exc_type, ov_rom_error_text_t fmt, ...);
ov_obj_t ov_obj_new_exception_msg_vlist(const ov_obj_type_t *exc_type, ov_rom_error_text_t fmt, va_list args);

void ov_obj_exception_add_traceback(ov_obj_t self_in, qstr file, size_t line, qstr block);
void ov_obj_exception_get_traceback(ov_obj_t self_in, size_t *n, size_t **values);
void ov_obj_exception_clear_traceback(ov_obj_t self_in);
// Resets a static exception object in place: no arguments, empty traceback, no chain.
void ov_obj_exception_initialize0(ov_obj_exception_t *exc, const ov_obj_type_t *type);
ov_obj_t ov_obj_exception_get_value(ov_obj_t self_in);
ov_obj_exception_t *ov_obj_exception_get_native(ov_obj_t self_in);

bool ov_obj_is_exception_type(ov_obj_t self_in);
bool ov_obj_is_exception_instance(ov_obj_t self_in);
bool ov_obj_is_native_exception_instance(ov_obj_t self_in);
bool ov_obj_exception_match(ov_obj_t exc, const ov_obj_type_t *exc_type);

// Text for an errno code from the errno table (null when unknown); supplied by the module
// that owns the table, consulted when printing OSError.
const char *ov_errno_to_str_or_null(ov_int_t errno_val);

// ---- Raising (none of these returns) --------------------------------------------------------
OV_NORETURN void ov_raise_msg(const ov_obj_type_t *exc_type, ov_rom_error_text_t msg);  // msg may be null
OV_NORETURN void ov_raise_msg_varg(const ov_obj_type_t *exc_type, ov_rom_error_text_t fmt, ...);
OV_NORETURN void ov_raise_msg_str(const ov_obj_type_t *exc_type, const char *msg);
OV_NORETURN void ov_raise_type_arg(const ov_obj_type_t *exc_type, ov_obj_t arg);
OV_NORETURN void ov_raise_ValueError(ov_rom_error_text_t msg);
OV_NORETURN void ov_raise_TypeError(ov_rom_error_text_t msg);
OV_NORETURN void ov_raise_AttributeError(ov_rom_error_text_t msg);
OV_NORETURN void ov_raise_RuntimeError(ov_rom_error_text_t msg);
OV_NORETURN void ov_raise_IndexError(ov_rom_error_text_t msg);
OV_NORETURN void ov_raise_NotImplementedError(ov_rom_error_text_t msg);
OV_NORETURN void ov_raise_OSError_msg(ov_rom_error_text_t msg);
OV_NORETURN void ov_raise_ValueError_varg(ov_rom_error_text_t fmt, ...);
OV_NORETURN void ov_raise_TypeError_varg(ov_rom_error_text_t fmt, ...);
OV_NORETURN void ov_raise_IndexError_varg(ov_rom_error_text_t fmt, ...);
OV_NORETURN void ov_raise_RuntimeError_varg(ov_rom_error_text_t fmt, ...);
OV_NORETURN void ov_raise_NotImplementedError_varg(ov_rom_error_text_t fmt, ...);
OV_NORETURN void ov_raise_OverflowError_varg(ov_rom_error_text_t fmt, ...);
OV_NORETURN void ov_raise_OSError(int errno_);
OV_NORETURN void ov_raise_OSError_errno_str(int errno_, ov_obj_t str);
OV_NORETURN void ov_raise_StopIteration(ov_obj_t arg);  // arg null: no arguments
OV_NORETURN void ov_raise_ZeroDivisionError(void);
OV_NORETURN void ov_raise_recursion_depth(void);
OV_NORETURN void ov_raise_TypeError_int_conversion(ov_obj_t arg);
OV_NORETURN void ov_raise_MemoryError(void);

#endif
