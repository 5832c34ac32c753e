import _imp_cycle_a
y = 2
