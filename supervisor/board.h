// Board hooks around every run.
#pragma once

void board_init(void);
void reset_board(void);
