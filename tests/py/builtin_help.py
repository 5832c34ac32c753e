# help() on an object: its type and its members (the module listing has its own check,
# _help_modules_check.py, because it depends on which modules a build links).
import orvane
help(orvane)
