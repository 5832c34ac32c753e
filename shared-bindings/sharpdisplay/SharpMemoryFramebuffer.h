// sharpdisplay.SharpMemoryFramebuffer: the Python type over the memory-LCD framebuffer.
#pragma once

#include "shared-module/sharpdisplay/SharpMemoryFramebuffer.h"
