from .. import mod_b
name = "leaf(" + mod_b.name + ")"
