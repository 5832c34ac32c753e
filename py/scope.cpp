// Scope records and name lookup for the compiler's scope analysis.
#include "py/scope.h"

#include "py/misc.h"

// Identifier tables start small and grow by a few entries: most scopes have few names.
#define ID_INFO_INITIAL_ALLOC (4)
#define ID_INFO_GROW (6)

static const qstr scope_simple_name_table[] = {
    OV_QSTR__lt_module_gt_, // SCOPE_MODULE
    OV_QSTR_,               // SCOPE_CLASS: set by the compiler
    OV_QSTR__lt_lambda_gt_,
    OV_QSTR__lt_listcomp_gt_,
    OV_QSTR__lt_dictcomp_gt_,
    OV_QSTR__lt_setcomp_gt_,
    OV_QSTR__lt_genexpr_gt_,
    OV_QSTR_,               // SCOPE_FUNCTION: set by the compiler
};

scope_t *scope_new(scope_kind_t kind, ov_parse_node_t pn, uint16_t emit_options) {
    scope_t *scope = m_new0(scope_t, 1);
    scope->kind = kind;
    scope->pn = pn;
    scope->raw_code = ov_emit_glue_new_raw_code();
    if (kind == SCOPE_FUNCTION || kind == SCOPE_CLASS) {
        // The name is the second child of funcdef and classdef.
        ov_parse_node_struct_t *pns = (ov_parse_node_struct_t *)pn;
        scope->simple_name = OV_PARSE_NODE_LEAF_ARG(pns->nodes[0]);
    } else {
        scope->simple_name = scope_simple_name_table[kind];
    }
    scope->emit_options = emit_options;
    scope->id_info_alloc = ID_INFO_INITIAL_ALLOC;
    scope->id_info = m_new(id_info_t, scope->id_info_alloc);
    return scope;
}

void scope_free(scope_t *scope) {
    m_del(id_info_t, scope->id_info, scope->id_info_alloc);
    m_del(scope_t, scope, 1);
}

id_info_t *scope_find(scope_t *scope, qstr qst) {
    for (size_t i = 0; i < scope->id_info_len; i++) {
        if (scope->id_info[i].qst == qst) {
            return &scope->id_info[i];
        }
    }
    return nullptr;
}

id_info_t *scope_find_or_add_id(scope_t *scope, qstr qst, id_info_kind_t kind, bool *added) {
    id_info_t *id = scope_find(scope, qst);
    if (added != nullptr) {
        *added = id == nullptr;
    }
    if (id != nullptr) {
        return id;
    }
    if (scope->id_info_len >= scope->id_info_alloc) {
        if (scope->id_info_alloc > UINT16_MAX - ID_INFO_GROW) {
            m_malloc_fail(sizeof(id_info_t) * ((size_t)scope->id_info_alloc + ID_INFO_GROW));
        }
        scope->id_info = m_renew(id_info_t, scope->id_info, scope->id_info_alloc, scope->id_info_alloc + ID_INFO_GROW);
        scope->id_info_alloc += ID_INFO_GROW;
    }
    id = &scope->id_info[scope->id_info_len++];
    id->kind = (uint8_t)kind;
    id->flags = 0;
    id->local_num = 0;
    id->qst = qst;
    return id;
}

id_info_t *scope_find_global(scope_t *scope, qstr qst) {
    while (scope->parent != nullptr) {
        scope = scope->parent;
    }
    return scope_find(scope, qst);
}

void scope_check_to_close_over(scope_t *scope, id_info_t *id) {
    // The nearest enclosing scope that knows the name decides; the module scope is never
    // searched, and class scopes hold their names as globals, so they never supply a cell.
    scope_t *s = scope->parent;
    id_info_t *found = nullptr;
    for (; s != nullptr && s->parent != nullptr; s = s->parent) {
        found = scope_find(s, id->qst);
        if (found != nullptr) {
            break;
        }
    }
    if (found == nullptr) {
        return;
    }
    if (found->kind != ID_INFO_KIND_LOCAL && found->kind != ID_INFO_KIND_CELL && found->kind != ID_INFO_KIND_FREE) {
        return;
    }
    id->kind = ID_INFO_KIND_FREE;
    // The scopes in between do not know the name: they pass the cell on.
    for (scope_t *mid = scope->parent; mid != s; mid = mid->parent) {
        scope_find_or_add_id(mid, id->qst, ID_INFO_KIND_FREE, nullptr);
    }
    if (found->kind == ID_INFO_KIND_LOCAL) {
        found->kind = ID_INFO_KIND_CELL;
    }
}
