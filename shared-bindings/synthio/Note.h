// synthio.Note, the Python-facing layer.
#pragma once

#include "shared-module/synthio/Note.h"
