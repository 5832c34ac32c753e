class C(B, metaclass=M):
    v = 1
    def m(self):
        return super().m(v)
