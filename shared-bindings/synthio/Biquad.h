// synthio.Biquad, the Python-facing layer.
#pragma once

#include "shared-module/synthio/Biquad.h"
