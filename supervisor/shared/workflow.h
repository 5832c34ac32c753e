// The ways a user reaches the board (USB drive and serial console).
#pragma once

// Starts the USB device and then the serial console; once, after the boot script.
void supervisor_workflow_start(void);
// At every interpreter start and end.
void supervisor_workflow_reset(void);
