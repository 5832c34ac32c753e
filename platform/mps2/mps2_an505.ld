/* Memory map of the image on QEMU's mps2-an505: the code in the secure alias of SSRAM1 (the
   reset vector table is read at 0x10000000), 512 KiB of RAM like the board's in the secure
   alias of SSRAM2. RAM holds the static data, the outer heap (320 KiB, as on the board) and the
   main stack. */
MEMORY
{
  FLASH (rx)  : ORIGIN = 0x10000000, LENGTH = 2M
  RAM   (rwx) : ORIGIN = 0x38000000, LENGTH = 512K
}

__stack_size = 32K;
__heap_size = 320K;

ENTRY(mps2_reset_handler)

SECTIONS
{
  .text :
  {
    KEEP(*(.vectors))
    *(.text .text.*)
    *(.rodata .rodata.*)
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(SORT(.init_array.*)))
    KEEP(*(.init_array))
    __init_array_end = .;
    . = ALIGN(4);
  } > FLASH

  .ARM.exidx : { *(.ARM.exidx* .gnu.linkonce.armexidx.*) } > FLASH

  .data : ALIGN(4)
  {
    __data_start = .;
    *(.data .data.*)
    . = ALIGN(4);
    __data_end = .;
  } > RAM AT > FLASH
  __data_load = LOADADDR(.data);

  .bss (NOLOAD) : ALIGN(4)
  {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(4);
    __bss_end = .;
    end = .;
  } > RAM

  .heap (NOLOAD) : ALIGN(8)
  {
    __heap_start = .;
    . += __heap_size;
    __heap_end = .;
  } > RAM

  .stack (NOLOAD) : ALIGN(8)
  {
    __stack_bottom = .;
    . += __stack_size;
    __stack_top = .;
  } > RAM

  ASSERT(__stack_top <= ORIGIN(RAM) + LENGTH(RAM), "static data, heap and stack exceed the board's RAM")
}
