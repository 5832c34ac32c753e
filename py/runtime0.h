// Enumerations shared by the compiler, the bytecode and the runtime: operators and the
// other small codes whose numbers are fixed.
#ifndef OV_PY_RUNTIME0_H
#define OV_PY_RUNTIME0_H

// Unary operators; the last four are internal (the MAYBE conversions return null
// instead of raising).
typedef enum {
    OV_UNARY_OP_POSITIVE,
    OV_UNARY_OP_NEGATIVE,
    OV_UNARY_OP_INVERT,
    OV_UNARY_OP_NOT,
    OV_UNARY_OP_BOOL,
    OV_UNARY_OP_LEN,
    OV_UNARY_OP_HASH,
    OV_UNARY_OP_ABS,
    OV_UNARY_OP_INT_MAYBE,
    OV_UNARY_OP_FLOAT_MAYBE,
    OV_UNARY_OP_COMPLEX_MAYBE,
    OV_UNARY_OP_SIZEOF,
    OV_UNARY_OP_NUM_BYTECODE = OV_UNARY_OP_NOT + 1,  // POSITIVE..NOT appear in bytecode
    OV_UNARY_OP_NUM_RUNTIME = OV_UNARY_OP_SIZEOF + 1,
} ov_unary_op_t;

// Binary operators. The numbers are used by the bytecode: plain = in-place + 13 and
// reflected = plain + 15.
typedef enum {
    OV_BINARY_OP_LESS,
    OV_BINARY_OP_MORE,
    OV_BINARY_OP_EQUAL,
    OV_BINARY_OP_LESS_EQUAL,
    OV_BINARY_OP_MORE_EQUAL,
    OV_BINARY_OP_NOT_EQUAL,
    OV_BINARY_OP_IN,
    OV_BINARY_OP_IS,
    OV_BINARY_OP_EXCEPTION_MATCH,

    OV_BINARY_OP_INPLACE_OR,  // 9
    OV_BINARY_OP_INPLACE_XOR,
    OV_BINARY_OP_INPLACE_AND,
    OV_BINARY_OP_INPLACE_LSHIFT,
    OV_BINARY_OP_INPLACE_RSHIFT,
    OV_BINARY_OP_INPLACE_ADD,
    OV_BINARY_OP_INPLACE_SUBTRACT,
    OV_BINARY_OP_INPLACE_MULTIPLY,
    OV_BINARY_OP_INPLACE_MAT_MULTIPLY,
    OV_BINARY_OP_INPLACE_FLOOR_DIVIDE,
    OV_BINARY_OP_INPLACE_TRUE_DIVIDE,
    OV_BINARY_OP_INPLACE_MODULO,
    OV_BINARY_OP_INPLACE_POWER,  // 21

    OV_BINARY_OP_OR,  // 22
    OV_BINARY_OP_XOR,
    OV_BINARY_OP_AND,
    OV_BINARY_OP_LSHIFT,
    OV_BINARY_OP_RSHIFT,
    OV_BINARY_OP_ADD,
    OV_BINARY_OP_SUBTRACT,
    OV_BINARY_OP_MULTIPLY,
    OV_BINARY_OP_MAT_MULTIPLY,
    OV_BINARY_OP_FLOOR_DIVIDE,
    OV_BINARY_OP_TRUE_DIVIDE,
    OV_BINARY_OP_MODULO,
    OV_BINARY_OP_POWER,  // 34

    OV_BINARY_OP_DIVMOD,    // 35
    OV_BINARY_OP_CONTAINS,  // 36

    OV_BINARY_OP_REVERSE_OR,  // 37
    OV_BINARY_OP_REVERSE_XOR,
    OV_BINARY_OP_REVERSE_AND,
    OV_BINARY_OP_REVERSE_LSHIFT,
    OV_BINARY_OP_REVERSE_RSHIFT,
    OV_BINARY_OP_REVERSE_ADD,
    OV_BINARY_OP_REVERSE_SUBTRACT,
    OV_BINARY_OP_REVERSE_MULTIPLY,
    OV_BINARY_OP_REVERSE_MAT_MULTIPLY,
    OV_BINARY_OP_REVERSE_FLOOR_DIVIDE,
    OV_BINARY_OP_REVERSE_TRUE_DIVIDE,
    OV_BINARY_OP_REVERSE_MODULO,
    OV_BINARY_OP_REVERSE_POWER,  // 49

    OV_BINARY_OP_NOT_IN,  // 50
    OV_BINARY_OP_IS_NOT,  // 51

    OV_BINARY_OP_NUM_BYTECODE = OV_BINARY_OP_POWER + 1,  // LESS..POWER appear in bytecode
    OV_BINARY_OP_NUM_RUNTIME = OV_BINARY_OP_REVERSE_POWER + 1,
} ov_binary_op_t;

static_assert(OV_BINARY_OP_OR == OV_BINARY_OP_INPLACE_OR + 13, "operator numbering");
static_assert(OV_BINARY_OP_REVERSE_OR == OV_BINARY_OP_OR + 15, "operator numbering");
static_assert(OV_BINARY_OP_IS_NOT == 51, "operator numbering");

// Kinds of input given to the compiler.
typedef enum {
    OV_PARSE_SINGLE_INPUT,
    OV_PARSE_FILE_INPUT,
    OV_PARSE_EVAL_INPUT,
} ov_parse_input_kind_t;

// Result of resuming a generator or other iterator-like code.
typedef enum {
    OV_VM_RETURN_NORMAL,
    OV_VM_RETURN_YIELD,
    OV_VM_RETURN_EXCEPTION,
} ov_vm_return_kind_t;

#endif
