# The drive's flash layer and block device on the simulated NOR flash: boot record, write-back
# cache and scratch page, commits, and a fresh drive checked by fsck.fat and mtools.
ov_unit_test(flash_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/flash/flash_test.cpp
  LIBS ov_port ov_supervisor ov_vm_hooks_none ov_platform_host ov_tlsf)
# The USB host's road to the drive: disk callbacks, permission flags, the sync and the reload,
# and the simulated host's changed-sector writes.
ov_unit_test(flash_usb_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/flash/usb_disk_test.cpp
  LIBS ov_usb_host ov_port ov_supervisor ov_vm_hooks_none ov_platform_host ov_tlsf)
