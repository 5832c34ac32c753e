// The `errno` module: the board's error numbers and their names.
#include "py/builtin.h"
#include "py/runtime.h"

// Gives scripts error numbers in both directions and gives C++ callers a text for a number.
// errorcode_table maps number to name; the dict built on it is what scripts see as errorcode and
// what ov_common_errno_to_str searches. The second table maps the same names back to the same
// numbers as module attributes. Both are constant, so nothing has to be set up before use.
static const ov_rom_map_elem_t errorcode_table[] = {
    {OV_ROM_INT(1), OV_ROM_QSTR(OV_QSTR_EPERM)},
    {OV_ROM_INT(2), OV_ROM_QSTR(OV_QSTR_ENOENT)},
    {OV_ROM_INT(5), OV_ROM_QSTR(OV_QSTR_EIO)},
    {OV_ROM_INT(9), OV_ROM_QSTR(OV_QSTR_EBADF)},
    {OV_ROM_INT(11), OV_ROM_QSTR(OV_QSTR_EAGAIN)},
    {OV_ROM_INT(12), OV_ROM_QSTR(OV_QSTR_ENOMEM)},
    {OV_ROM_INT(13), OV_ROM_QSTR(OV_QSTR_EACCES)},
    {OV_ROM_INT(17), OV_ROM_QSTR(OV_QSTR_EEXIST)},
    {OV_ROM_INT(19), OV_ROM_QSTR(OV_QSTR_ENODEV)},
    {OV_ROM_INT(21), OV_ROM_QSTR(OV_QSTR_EISDIR)},
    {OV_ROM_INT(22), OV_ROM_QSTR(OV_QSTR_EINVAL)},
    {OV_ROM_INT(28), OV_ROM_QSTR(OV_QSTR_ENOSPC)},
    {OV_ROM_INT(30), OV_ROM_QSTR(OV_QSTR_EROFS)},
    {OV_ROM_INT(95), OV_ROM_QSTR(OV_QSTR_EOPNOTSUPP)},
    {OV_ROM_INT(112), OV_ROM_QSTR(OV_QSTR_EADDRINUSE)},
    {OV_ROM_INT(113), OV_ROM_QSTR(OV_QSTR_ECONNABORTED)},
    {OV_ROM_INT(104), OV_ROM_QSTR(OV_QSTR_ECONNRESET)},
    {OV_ROM_INT(105), OV_ROM_QSTR(OV_QSTR_ENOBUFS)},
    {OV_ROM_INT(128), OV_ROM_QSTR(OV_QSTR_ENOTCONN)},
    {OV_ROM_INT(116), OV_ROM_QSTR(OV_QSTR_ETIMEDOUT)},
    {OV_ROM_INT(111), OV_ROM_QSTR(OV_QSTR_ECONNREFUSED)},
    {OV_ROM_INT(118), OV_ROM_QSTR(OV_QSTR_EHOSTUNREACH)},
    {OV_ROM_INT(120), OV_ROM_QSTR(OV_QSTR_EALREADY)},
    {OV_ROM_INT(119), OV_ROM_QSTR(OV_QSTR_EINPROGRESS)},
};
// Keyed by numbers, so not flagged as all-names like the usual constant tables.
static const ov_obj_dict_t errorcode_dict = {{&ov_type_dict},
    {0, 1, 1, OV_ARRAY_SIZE(errorcode_table), OV_ARRAY_SIZE(errorcode_table),
        (ov_map_elem_t *)(ov_rom_map_elem_t *)errorcode_table}};

// Mirrors errorcode_table pair for pair, so a new code has to be added to both. Present only here,
// it would have no entry in errorcode and ov_common_errno_to_str would return null for it.
static const ov_rom_map_elem_t ov_module_errno_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_errno)},
    {OV_ROM_QSTR(OV_QSTR_errorcode), OV_ROM_PTR(&errorcode_dict)},
    {OV_ROM_QSTR(OV_QSTR_EPERM), OV_ROM_INT(1)},
    {OV_ROM_QSTR(OV_QSTR_ENOENT), OV_ROM_INT(2)},
    {OV_ROM_QSTR(OV_QSTR_EIO), OV_ROM_INT(5)},
    {OV_ROM_QSTR(OV_QSTR_EBADF), OV_ROM_INT(9)},
    {OV_ROM_QSTR(OV_QSTR_EAGAIN), OV_ROM_INT(11)},
    {OV_ROM_QSTR(OV_QSTR_ENOMEM), OV_ROM_INT(12)},
    {OV_ROM_QSTR(OV_QSTR_EACCES), OV_ROM_INT(13)},
    {OV_ROM_QSTR(OV_QSTR_EEXIST), OV_ROM_INT(17)},
    {OV_ROM_QSTR(OV_QSTR_ENODEV), OV_ROM_INT(19)},
    {OV_ROM_QSTR(OV_QSTR_EISDIR), OV_ROM_INT(21)},
    {OV_ROM_QSTR(OV_QSTR_EINVAL), OV_ROM_INT(22)},
    {OV_ROM_QSTR(OV_QSTR_ENOSPC), OV_ROM_INT(28)},
    {OV_ROM_QSTR(OV_QSTR_EROFS), OV_ROM_INT(30)},
    {OV_ROM_QSTR(OV_QSTR_EOPNOTSUPP), OV_ROM_INT(95)},
    {OV_ROM_QSTR(OV_QSTR_EADDRINUSE), OV_ROM_INT(112)},
    {OV_ROM_QSTR(OV_QSTR_ECONNABORTED), OV_ROM_INT(113)},
    {OV_ROM_QSTR(OV_QSTR_ECONNRESET), OV_ROM_INT(104)},
    {OV_ROM_QSTR(OV_QSTR_ENOBUFS), OV_ROM_INT(105)},
    {OV_ROM_QSTR(OV_QSTR_ENOTCONN), OV_ROM_INT(128)},
    {OV_ROM_QSTR(OV_QSTR_ETIMEDOUT), OV_ROM_INT(116)},
    {OV_ROM_QSTR(OV_QSTR_ECONNREFUSED), OV_ROM_INT(111)},
    {OV_ROM_QSTR(OV_QSTR_EHOSTUNREACH), OV_ROM_INT(118)},
    {OV_ROM_QSTR(OV_QSTR_EALREADY), OV_ROM_INT(120)},
    {OV_ROM_QSTR(OV_QSTR_EINPROGRESS), OV_ROM_INT(119)},
};
static OV_DEFINE_CONST_DICT(ov_module_errno_globals, ov_module_errno_globals_table);

const ov_obj_module_t ov_module_errno = {{&ov_type_module}, (ov_obj_dict_t *)&ov_module_errno_globals};

// The text for an error number: the message of the common ones, else the symbolic name.
// A text that does not fit buf falls back to the name; null when the code is unknown.
const char *ov_common_errno_to_str(ov_obj_t errno_val, char *buf, size_t len) {
    // The cast drops const, so this has to remain a plain lookup: the table behind the dict is
    // constant and cannot take new entries.
    ov_map_elem_t *elem = ov_map_lookup((ov_map_t *)&errorcode_dict.map, errno_val, OV_MAP_LOOKUP);
    if (elem == NULL) {
        return NULL;
    }
    // Each value in errorcode_table is an interned string, which is what makes the unchecked
    // OV_OBJ_QSTR_VALUE valid here.
    const char *name = qstr_str(OV_OBJ_QSTR_VALUE(elem->value));
    // Only a small integer can be unpacked for the message lookup; another kind of key that still
    // matched the table gets its symbolic name.
    const char *text = ov_obj_is_small_int(errno_val) ? ov_errno_to_str_or_null(OV_OBJ_SMALL_INT_VALUE(errno_val)) : NULL;
    // The comparison is >= because the terminator needs a byte too: a text of 9 characters
    // requires len to be at least 10. On this path buf is not written, so callers must use the
    // returned pointer and not read buf.
    if (text == NULL || strlen(text) >= len) {
        return name;
    }
    strcpy(buf, text);
    return buf;
}
