// Load-time flow check of code blocks: proves that running a block keeps the value stack,
// the exception stack and every local and cell access inside its frame.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "py/emitglue.h"

// The number of leading positional locals that hold cells passed in by the closure maker is
// either known (0 or more), or the block is never instantiated by its parent.
#define OV_BC_FLOW_NOT_MADE (-1)

// Checks one code block that already passed ov_bc_verify(). n_free is the number of cells
// the parent passes (or OV_BC_FLOW_NOT_MADE). child_free must hold n_children entries; each
// is set to the number of cells the block passes to that child when it makes it, or to
// OV_BC_FLOW_NOT_MADE. Returns null when the block is safe to run, else a short description.
const char *ov_bc_verify_flow(const uint8_t *code, size_t len, size_t n_children, int n_free, int *child_free);

// The frame size (n_state) the block needs: room for its locals and its deepest stack use.
// 0 when the block fails the flow check for another reason. Sets child_free as above.
size_t ov_bc_flow_n_state(const uint8_t *code, size_t len, size_t n_children, int n_free, int *child_free);

// The flow check over rc and its children, each with the cells its parent passes it. rc and
// all its children must already have passed the structural check.
const char *ov_raw_code_verify_flow(const ov_raw_code_t *rc);
