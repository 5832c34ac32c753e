// Hash maps and sets: the declarations live with the object model in py/obj.h.
#ifndef OV_PY_MAP_H
#define OV_PY_MAP_H

#include "py/obj.h"

#endif
