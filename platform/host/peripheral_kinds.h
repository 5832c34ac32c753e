// The kinds of the board configuration file: one line each, naming the attach function
// `bool host_peripheral_<kind>(struct host_config_line *line)` of the kind's model.
HOST_PERIPHERAL(i2c_regs)
HOST_PERIPHERAL(spi_device)
HOST_PERIPHERAL(uart_loopback)
HOST_PERIPHERAL(uart_pty)
HOST_PERIPHERAL(button)
HOST_PERIPHERAL(wire)
HOST_PERIPHERAL(gpio_broken)
HOST_PERIPHERAL(sdcard)
HOST_PERIPHERAL(i2s)
HOST_PERIPHERAL(sharp_panel)
HOST_PERIPHERAL(panel_spi)
HOST_PERIPHERAL(panel_i2c)
