// synthio.LFO, the Python-facing layer.
#pragma once

#include "shared-module/synthio/LFO.h"
