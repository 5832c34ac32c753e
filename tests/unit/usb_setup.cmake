# The USB set-up's choices made before it runs (by boot.py): serial channels and the drive.
ov_unit_test(usb_setup_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/usb/usb_setup_test.cpp
  LIBS ov_usb_host ov_port ov_supervisor ov_vm_hooks_none ov_platform_host ov_tlsf)
