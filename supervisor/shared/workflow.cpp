// Start of the user workflows (USB drive and console) after the boot script.
#include "supervisor/shared/workflow.h"

#include "supervisor/shared/serial.h"
#include "supervisor/shared/usb.h"

void supervisor_workflow_start(void) {
    usb_init();
    serial_init();
}

void supervisor_workflow_reset(void) {
    // Nothing survives a run in the workflows of this board.
}
