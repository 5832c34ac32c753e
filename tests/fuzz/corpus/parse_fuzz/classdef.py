class C(B, metaclass=M):
    x: int = 1
    @property
    def y(self): return self.x
