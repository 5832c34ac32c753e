# help(): the module listing and the members of an object.
help("modules")
import orvane
help(orvane)
