import sys
def sub(p, pairs):
    s=open(p).read()
    for a,b in pairs:
        if a not in s:
            if b in s: continue
            raise AssertionError((p,a))
        s=s.replace(a,b)
    open(p,'w').write(s)
