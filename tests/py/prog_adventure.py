# A scripted text adventure: rooms and items as classes, a command parser with aliases,
# a dispatch table of bound methods, game state saved to and restored from JSON.
import json
from collections import OrderedDict


class GameError(Exception):
    pass


class Item:
    def __init__(self, name, weight, value=0, usable=False):
        self.name = name
        self.weight = weight
        self.value = value
        self.usable = usable

    def __repr__(self):
        return "Item(%r)" % self.name


class Room:
    def __init__(self, key, title, desc):
        self.key = key
        self.title = title
        self.desc = desc
        self.exits = {}
        self.items = []
        self.locked = {}

    def link(self, direction, other, lock=None):
        self.exits[direction] = other
        if lock:
            self.locked[direction] = lock


OPPOSITE = {"north": "south", "south": "north", "east": "west", "west": "east", "up": "down", "down": "up"}
ALIASES = {"n": "go north", "s": "go south", "e": "go east", "w": "go west", "u": "go up", "d": "go down",
           "i": "inventory", "l": "look", "get": "take", "grab": "take"}


class Game:
    MAX_WEIGHT = 10

    def __init__(self):
        self.rooms = {}
        self.inventory = []
        self.moves = 0
        self.score = 0
        self.log = []
        self.commands = {
            "look": self.look, "go": self.go, "take": self.take, "drop": self.drop,
            "inventory": self.show_inventory, "use": self.use, "score": self.show_score,
        }
        self.build()

    def build(self):
        data = [
            ("hall", "Great Hall", "A draughty hall with a staircase."),
            ("kitchen", "Kitchen", "Pots hang from hooks."),
            ("cellar", "Cellar", "It is dark and smells of old wine."),
            ("tower", "Tower Top", "Wind howls around the battlements."),
            ("vault", "Vault", "Gold glitters everywhere."),
        ]
        for key, title, desc in data:
            self.rooms[key] = Room(key, title, desc)
        r = self.rooms
        for a, d, b, lock in [("hall", "east", "kitchen", None), ("kitchen", "down", "cellar", None),
                              ("hall", "up", "tower", None), ("cellar", "north", "vault", "key")]:
            r[a].link(d, r[b], lock)
            r[b].link(OPPOSITE[d], r[a])
        r["kitchen"].items += [Item("knife", 1, 2), Item("bread", 1, 1, True)]
        r["tower"].items.append(Item("key", 1, 5, True))
        r["cellar"].items.append(Item("barrel", 30))
        r["vault"].items += [Item("gold", 4, 50), Item("crown", 3, 100)]
        self.here = r["hall"]
        self.all_items = {}
        for room in r.values():
            for it in room.items:
                self.all_items[it.name] = it

    def say(self, text):
        self.log.append(text)
        print("  " + text)

    def parse(self, line):
        words = line.lower().strip().split()
        if not words:
            raise GameError("Say something.")
        if words[0] in ALIASES:
            words = ALIASES[words[0]].split() + words[1:]
        verb, args = words[0], [w for w in words[1:] if w not in ("the", "a", "an")]
        if verb not in self.commands:
            raise GameError("I don't know how to %r." % verb)
        return verb, args

    def do(self, line):
        print("> " + line)
        try:
            verb, args = self.parse(line)
            self.commands[verb](*args)
            self.moves += 1
        except GameError as e:
            self.say(str(e))
        except TypeError:
            self.say("That command needs a different number of words.")

    def look(self):
        self.say("%s: %s" % (self.here.title, self.here.desc))
        if self.here.items:
            self.say("You see: " + ", ".join(i.name for i in self.here.items))
        self.say("Exits: " + ", ".join(sorted(self.here.exits)))

    def go(self, direction):
        if direction not in self.here.exits:
            raise GameError("You can't go %s." % direction)
        lock = self.here.locked.get(direction)
        if lock and not any(i.name == lock for i in self.inventory):
            raise GameError("The way %s is locked." % direction)
        self.here = self.here.exits[direction]
        self.look()

    def find(self, items, name):
        for it in items:
            if it.name == name:
                return it
        return None

    def take(self, name):
        it = self.find(self.here.items, name)
        if it is None:
            raise GameError("There is no %s here." % name)
        load = sum(i.weight for i in self.inventory)
        if load + it.weight > self.MAX_WEIGHT:
            raise GameError("The %s is too heavy (carrying %d of %d)." % (name, load, self.MAX_WEIGHT))
        self.here.items.remove(it)
        self.inventory.append(it)
        self.score += it.value
        self.say("Taken %s." % name)

    def drop(self, name):
        it = self.find(self.inventory, name)
        if it is None:
            raise GameError("You have no %s." % name)
        self.inventory.remove(it)
        self.here.items.append(it)
        self.say("Dropped %s." % name)

    def use(self, name):
        it = self.find(self.inventory, name)
        if it is None or not it.usable:
            raise GameError("You can't use that.")
        if name == "bread":
            self.inventory.remove(it)
            self.say("Delicious. You feel stronger.")
            self.MAX_WEIGHT += 5
        else:
            self.say("You wave the %s around." % name)

    def show_inventory(self):
        if not self.inventory:
            self.say("You carry nothing.")
        for it in sorted(self.inventory, key=lambda i: (-i.value, i.name)):
            self.say("%-6s w=%d v=%3d" % (it.name, it.weight, it.value))

    def show_score(self):
        self.say("Score %d in %d moves." % (self.score, self.moves))

    def save(self):
        state = OrderedDict()
        state["here"] = self.here.key
        state["moves"] = self.moves
        state["score"] = self.score
        state["inventory"] = [i.name for i in self.inventory]
        state["rooms"] = [[k, [i.name for i in self.rooms[k].items]] for k in sorted(self.rooms)]
        return json.dumps(state, separators=(",", ":"))

    def restore(self, text):
        state = json.loads(text)
        every = self.all_items
        for room in self.rooms.values():
            room.items = []
        for key, names in state["rooms"]:
            self.rooms[key].items = [every[n] for n in names]
        self.inventory = [every[n] for n in state["inventory"]]
        self.here = self.rooms[state["here"]]
        self.moves, self.score = state["moves"], state["score"]


game = Game()
SCRIPT = ["look", "n", "go north", "e", "take knife", "get the bread", "take spoon", "i", "d",
          "take barrel", "n", "u", "up", "w", "u", "take key", "d", "e", "d", "n", "take gold",
          "take crown", "use bread", "take crown", "score", "dance", "", "go", "drop knife", "i", "use gold", "s"]
for i, line in enumerate(SCRIPT):
    game.do(line)
    if i == 15:
        saved = game.save()
print("saved:", saved)
game.restore(saved)
print("restored in", game.here.title, "score", game.score, "inventory", game.inventory)
for line in ["i", "d", "e", "d", "n", "take gold", "score"]:
    game.do(line)
print("log lines:", len(game.log), "longest:", max(game.log, key=len))
