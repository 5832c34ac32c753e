// synthio.MidiTrack, the Python-facing layer.
#pragma once

#include "shared-module/synthio/MidiTrack.h"
