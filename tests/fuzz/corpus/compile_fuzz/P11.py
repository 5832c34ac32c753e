import a.b.c
import a.b as d
from ..m import x as y, z
from . import q
