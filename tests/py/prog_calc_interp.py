# A small expression language: tokenizer, recursive-descent parser, tree-walking evaluator.

class Token:
    def __init__(self, kind, text, pos):
        self.kind = kind
        self.text = text
        self.pos = pos

    def __repr__(self):
        return "Token(%s, %r, %d)" % (self.kind, self.text, self.pos)


class LexError(Exception):
    pass


class ParseError(Exception):
    def __init__(self, msg, tok):
        super().__init__(msg)
        self.tok = tok


KEYWORDS = ("let", "if", "then", "else", "fn", "print", "while", "do", "end")
OPS2 = ("==", "!=", "<=", ">=", "&&", "||", "->")
OPS1 = "+-*/%<>=(),;!"


def tokenize(src):
    i = 0
    n = len(src)
    out = []
    while i < n:
        c = src[i]
        if c in " \t\n":
            i += 1
        elif c == "#":
            while i < n and src[i] != "\n":
                i += 1
        elif c.isdigit():
            j = i
            while j < n and src[j].isdigit():
                j += 1
            out.append(Token("num", src[i:j], i))
            i = j
        elif c.isalpha() or c == "_":
            j = i
            while j < n and (src[j].isalpha() or src[j].isdigit() or src[j] == "_"):
                j += 1
            word = src[i:j]
            out.append(Token("kw" if word in KEYWORDS else "name", word, i))
            i = j
        elif c == '"':
            j = i + 1
            buf = []
            while j < n and src[j] != '"':
                if src[j] == "\\" and j + 1 < n:
                    j += 1
                    buf.append({"n": "\n", "t": "\t"}.get(src[j], src[j]))
                else:
                    buf.append(src[j])
                j += 1
            if j >= n:
                raise LexError("unterminated string at %d" % i)
            out.append(Token("str", "".join(buf), i))
            i = j + 1
        elif src[i:i + 2] in OPS2:
            out.append(Token("op", src[i:i + 2], i))
            i += 2
        elif c in OPS1:
            out.append(Token("op", c, i))
            i += 1
        else:
            raise LexError("bad character %r at %d" % (c, i))
    out.append(Token("eof", "", n))
    return out


class Parser:
    BINARY = {"||": 0, "&&": 1, "==": 2, "!=": 2, "<": 3, ">": 3, "<=": 3, ">=": 3,
              "+": 4, "-": 4, "*": 5, "/": 5, "%": 5}

    def __init__(self, tokens):
        self.toks = tokens
        self.i = 0

    def peek(self):
        return self.toks[self.i]

    def next(self):
        t = self.toks[self.i]
        self.i += 1
        return t

    def accept(self, text):
        if self.peek().text == text and self.peek().kind in ("op", "kw"):
            return self.next()
        return None

    def expect(self, text):
        t = self.accept(text)
        if t is None:
            raise ParseError("expected %r, got %r" % (text, self.peek().text), self.peek())
        return t

    def program(self):
        stmts = []
        while self.peek().kind != "eof":
            stmts.append(self.statement())
            self.accept(";")
        return ("block", stmts)

    def statement(self):
        if self.accept("let"):
            name = self.next()
            if name.kind != "name":
                raise ParseError("name expected", name)
            self.expect("=")
            return ("let", name.text, self.expr())
        if self.accept("print"):
            args = [self.expr()]
            while self.accept(","):
                args.append(self.expr())
            return ("print", args)
        if self.accept("while"):
            cond = self.expr()
            self.expect("do")
            body = []
            while not self.accept("end"):
                body.append(self.statement())
                self.accept(";")
            return ("while", cond, ("block", body))
        return ("expr", self.expr())

    def expr(self, min_prec=0):
        # Precedence climbing keeps the recursion shallow: one level per operator actually used.
        left = self.unary()
        while True:
            t = self.peek()
            prec = self.BINARY.get(t.text, -1) if t.kind == "op" else -1
            if prec < min_prec:
                return left
            self.next()
            right = self.expr(prec + 1)
            left = ("bin", t.text, left, right)

    def unary(self):
        if self.accept("-"):
            return ("neg", self.unary())
        if self.accept("!"):
            return ("not", self.unary())
        return self.call()

    def call(self):
        e = self.atom()
        while self.accept("("):
            args = []
            if not self.accept(")"):
                args.append(self.expr())
                while self.accept(","):
                    args.append(self.expr())
                self.expect(")")
            e = ("call", e, args)
        return e

    def atom(self):
        t = self.next()
        if t.kind == "num":
            return ("num", int(t.text))
        if t.kind == "str":
            return ("str", t.text)
        if t.kind == "name":
            return ("var", t.text)
        if t.kind == "op" and t.text == "(":
            e = self.expr()
            self.expect(")")
            return e
        if t.kind == "kw" and t.text == "if":
            c = self.expr()
            self.expect("then")
            a = self.expr()
            self.expect("else")
            b = self.expr()
            return ("if", c, a, b)
        if t.kind == "kw" and t.text == "fn":
            self.expect("(")
            params = []
            if not self.accept(")"):
                params.append(self.next().text)
                while self.accept(","):
                    params.append(self.next().text)
                self.expect(")")
            self.expect("->")
            return ("fn", params, self.expr())
        raise ParseError("unexpected %r" % (t.text,), t)


class Env:
    def __init__(self, parent=None):
        self.vars = {}
        self.parent = parent

    def lookup(self, name):
        e = self
        while e is not None:
            if name in e.vars:
                return e.vars[name]
            e = e.parent
        raise NameError("undefined variable " + name)

    def assign(self, name, value):
        e = self
        while e is not None:
            if name in e.vars:
                e.vars[name] = value
                return
            e = e.parent
        self.vars[name] = value


class Closure:
    def __init__(self, params, body, env):
        self.params = params
        self.body = body
        self.env = env

    def __repr__(self):
        return "<fn/%d>" % len(self.params)


def show(v):
    if v is True:
        return "true"
    if v is False:
        return "false"
    return str(v)


class Interp:
    def __init__(self):
        self.out = []
        self.steps = 0
        self.globals = Env()
        self.globals.vars["len"] = len
        self.globals.vars["str"] = str

    def run(self, node, env=None):
        return self.ev(node, env or self.globals)

    def ev(self, node, env):
        self.steps += 1
        kind = node[0]
        if kind == "num" or kind == "str":
            return node[1]
        if kind == "var":
            return env.lookup(node[1])
        if kind == "block":
            r = None
            for s in node[1]:
                r = self.ev(s, env)
            return r
        if kind == "let":
            v = self.ev(node[2], env)
            env.assign(node[1], v)
            return v
        if kind == "print":
            line = " ".join(show(self.ev(a, env)) for a in node[1])
            self.out.append(line)
            print(">", line)
            return None
        if kind == "expr":
            return self.ev(node[1], env)
        if kind == "while":
            n = 0
            while self.ev(node[1], env):
                self.ev(node[2], env)
                n += 1
            return n
        if kind == "neg":
            return -self.ev(node[1], env)
        if kind == "not":
            return not self.ev(node[1], env)
        if kind == "if":
            return self.ev(node[2] if self.ev(node[1], env) else node[3], env)
        if kind == "fn":
            return Closure(node[1], node[2], env)
        if kind == "call":
            f = self.ev(node[1], env)
            args = [self.ev(a, env) for a in node[2]]
            if isinstance(f, Closure):
                if len(args) != len(f.params):
                    raise TypeError("arity mismatch: want %d got %d" % (len(f.params), len(args)))
                local = Env(f.env)
                for p, a in zip(f.params, args):
                    local.vars[p] = a
                return self.ev(f.body, local)
            return f(*args)
        if kind == "bin":
            op = node[1]
            if op == "&&":
                return self.ev(node[2], env) and self.ev(node[3], env)
            if op == "||":
                return self.ev(node[2], env) or self.ev(node[3], env)
            a = self.ev(node[2], env)
            b = self.ev(node[3], env)
            if op == "+":
                if isinstance(a, str) or isinstance(b, str):
                    return show(a) + show(b)
                return a + b
            if op == "-": return a - b
            if op == "*": return a * b
            if op == "/":
                if b == 0:
                    raise ZeroDivisionError("division by zero in script")
                return a // b
            if op == "%": return a % b
            if op == "==": return a == b
            if op == "!=": return a != b
            if op == "<": return a < b
            if op == ">": return a > b
            if op == "<=": return a <= b
            if op == ">=": return a >= b
        raise RuntimeError("bad node " + repr(kind))


def dump(node, depth=0):
    pad = "  " * depth
    if node[0] in ("num", "str", "var"):
        print(pad + node[0] + " " + repr(node[1]))
    elif node[0] == "bin":
        print(pad + "bin " + node[1])
        dump(node[2], depth + 1)
        dump(node[3], depth + 1)
    elif node[0] == "block":
        print(pad + "block (%d)" % len(node[1]))
        for s in node[1]:
            dump(s, depth + 1)
    elif node[0] in ("let",):
        print(pad + "let " + node[1])
        dump(node[2], depth + 1)
    elif node[0] == "call":
        print(pad + "call/%d" % len(node[2]))
        dump(node[1], depth + 1)
        for a in node[2]:
            dump(a, depth + 1)
    elif node[0] == "fn":
        print(pad + "fn(" + ", ".join(node[1]) + ")")
        dump(node[2], depth + 1)
    else:
        print(pad + node[0])
        for sub in node[1:]:
            if isinstance(sub, tuple):
                dump(sub, depth + 1)
            elif isinstance(sub, list):
                for s in sub:
                    dump(s, depth + 1)


PROGRAMS = [
    "print 1 + 2 * 3, (1 + 2) * 3, 7 % 3, -4 / 3",
    'let name = "world"; print "hello, " + name + "!"',
    "let fact = fn(n) -> if n <= 1 then 1 else n * fact(n - 1); print fact(3), fact(4)",
    "let fib = fn(n) -> if n < 2 then n else fib(n - 1) + fib(n - 2); print fib(4)",
    "let i = 0; let s = 0; while i < 10 do let s = s + i * i; let i = i + 1 end; print s, i",
    "let adder = fn(a) -> fn(b) -> a + b; let add5 = adder(5); print add5(10), adder(1)(2)",
    'print len("abcdef"), str(12) + "x", 3 == 3 && !(2 > 5), 1 > 2 || 0 == 0',
    "let compose = fn(f, g) -> fn(x) -> f(g(x)); let inc = fn(x) -> x + 1; let dbl = fn(x) -> x * 2; print compose(inc, dbl)(20), compose(dbl, inc)(20)",
    "print 2 * 3 + 4 * 5 - 6 / 2 % 4, 100 / 7 / 2",
    "let big = 1; let k = 0; while k < 70 do let big = big * 2; let k = k + 1 end; print big",
    "print 1 / 0",
    "print undefined_var",
    "let f = fn(a, b) -> a; print f(1)",
    "print (1 + 2",
    'print "open',
    "print 1 $ 2",
    "let = 5",
]

for src in PROGRAMS:
    print("=" * 40)
    print(src)
    try:
        toks = tokenize(src)
        print("tokens:", len(toks), toks[:3])
        tree = Parser(toks).program()
        interp = Interp()
        result = interp.run(tree)
        print("result:", show(result), "steps:", interp.steps)
    except LexError as e:
        print("lex error:", e)
    except ParseError as e:
        print("parse error:", e, "at", e.tok.pos)
    except (ZeroDivisionError, NameError, TypeError) as e:
        print("runtime error:", type(e).__name__, e)

print("=" * 40)
dump(Parser(tokenize("let f = fn(x, y) -> x * (y + 1); print f(2, 3) - 4")).program())
