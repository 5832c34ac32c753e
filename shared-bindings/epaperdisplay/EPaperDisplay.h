// epaperdisplay.EPaperDisplay: the Python type over an e-paper panel on a display bus.
#pragma once

#include "shared-module/epaperdisplay/EPaperDisplay.h"
