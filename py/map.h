// Hash maps and sets: most declarations live with the object model in py/obj.h.
#ifndef OV_PY_MAP_H
#define OV_PY_MAP_H

#include "py/obj.h"

// A map or set with a table of its own holding the same entries in the same slots as src's.
void ov_map_init_copy(ov_map_t *map, const ov_map_t *src);
void ov_set_init_copy(ov_set_t *set, const ov_set_t *src);

#endif
