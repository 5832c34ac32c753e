import _imp_cycle_b
x = 1
