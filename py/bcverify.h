// Load-time flow check of code blocks: proves that running a block keeps the value stack,
// the exception stack and every local and cell access inside its frame.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "py/emitglue.h"

// How a parent makes a function from a block: the cells it passes (which fill the leading
// positional locals), the number of positional defaults and whether it passes keyword
// defaults; or OV_BC_FLOW_NOT_MADE when it never makes one.
#define OV_BC_FLOW_NOT_MADE (-1)
#define OV_BC_MADE(cells, n_defaults, kw_defaults) \
    ((int)(cells) | (int)(n_defaults) << 8 | ((kw_defaults) ? 1 << 24 : 0))
#define OV_BC_MADE_CELLS(made) ((made) & 0xff)
#define OV_BC_MADE_DEFAULTS(made) (((made) >> 8) & 0xffff)
#define OV_BC_MADE_KW_DEFAULTS(made) (((made) >> 24) & 1)

// Checks one code block that already passed ov_bc_verify(). n_free says how the parent makes
// it (OV_BC_MADE, or OV_BC_FLOW_NOT_MADE). child_free must hold n_children entries; each is
// set to how the block makes that child. Returns null when the block is safe to run, else a
// short description.
const char *ov_bc_verify_flow(const uint8_t *code, size_t len, size_t n_children, int n_free, int *child_free);

// The frame size (n_state) the block needs: room for its locals and its deepest stack use.
// 0 when the block fails the flow check for another reason. Sets child_free as above.
size_t ov_bc_flow_n_state(const uint8_t *code, size_t len, size_t n_children, int n_free, int *child_free);

// The flow check over rc and its children, each with the cells its parent passes it. rc and
// all its children must already have passed the structural check.
const char *ov_raw_code_verify_flow(const ov_raw_code_t *rc);
