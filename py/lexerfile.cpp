// A lexer over a file: kept apart so that code lexing only strings does not pull in the filesystem.
#include "py/lexer.h"

ov_lexer_t *ov_lexer_new_from_file(qstr filename) {
    ov_reader_t reader;
    ov_reader_new_file(&reader, filename);
    return ov_lexer_new(filename, reader);
}
