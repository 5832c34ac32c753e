from . import mod_b
from .sub import leaf
name = "a+" + mod_b.name + "+" + leaf.name
