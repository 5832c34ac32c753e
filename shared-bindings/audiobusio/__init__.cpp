// The audiobusio module: I2SOut, and PDMIn, which this board does not have.
#include "py/runtime.h"
#include "shared-bindings/audiobusio/I2SOut.h"

// Builds the table of names that audiobusio offers. PDMIn resolves to a real type whose
// constructor only raises NotImplementedError, so looking the name up works and creating an
// instance does not.
extern const ov_obj_module_t ov_module_audiobusio;

static ov_obj_t pdmin_make_new(const ov_obj_type_t *type, size_t n_args, size_t n_kw, const ov_obj_t *args) {
    (void)type;
    (void)n_args;
    (void)n_kw;
    (void)args;
    ov_raise_NotImplementedError_varg(OV_ERROR_TEXT("%q"), OV_QSTR_PDMIn);
}

OV_DEFINE_CONST_OBJ_TYPE(audiobusio_pdmin_type, OV_QSTR_PDMIn, OV_TYPE_FLAG_NONE,
    make_new, pdmin_make_new);

static const ov_rom_map_elem_t audiobusio_module_globals_table[] = {
    {OV_ROM_QSTR(OV_QSTR___name__), OV_ROM_QSTR(OV_QSTR_audiobusio)},
    {OV_ROM_QSTR(OV_QSTR_I2SOut), OV_ROM_PTR(&audiobusio_i2sout_type)},
    {OV_ROM_QSTR(OV_QSTR_PDMIn), OV_ROM_PTR(&audiobusio_pdmin_type)},
};
static OV_DEFINE_CONST_DICT(audiobusio_module_globals, audiobusio_module_globals_table);

// A const object has internal linkage in C++ by default; the extern declaration above gives this
// one external linkage.
const ov_obj_module_t ov_module_audiobusio = {{&ov_type_module}, (ov_obj_dict_t *)&audiobusio_module_globals};
