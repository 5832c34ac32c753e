// framebufferio.FramebufferDisplay: the Python type over a display that draws into a framebuffer.
#pragma once

#include "shared-module/framebufferio/FramebufferDisplay.h"
