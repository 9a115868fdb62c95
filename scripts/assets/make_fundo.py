#!/usr/bin/env python3
"""Paints ui/fundo.jpg: a moonlit mountain range with a ruined keep, fog and a vignette.

Layers are drawn with ImageMagick; ridges and the keep come from seeded random
geometry written as MVG, so the picture is reproducible.
Usage: make_fundo.py OUT.jpg
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile

W, H = 1100, 660
MOON = (610, 140, 30)  # x, y, radius
rng = random.Random(4)


def im(*args):
    subprocess.run(["convert", *map(str, args)], check=True)


def ridge(base, amp, rough, seed_pts=9):
    """Midpoint displacement: a list of (x, y) along the whole width."""
    pts = [base + rng.uniform(-amp, amp) * 0.5 for _ in range(seed_pts)]
    step = amp
    while len(pts) < 260:
        nxt = []
        for a, b in zip(pts, pts[1:]):
            nxt += [a, (a + b) / 2 + rng.uniform(-step, step) * 0.5]
        nxt.append(pts[-1])
        pts = nxt
        step *= rough
    n = len(pts) - 1
    return [(-10 + (W + 20) * i / n, y) for i, y in enumerate(pts)]


def lift(pts, cx, half, height):
    """Raises a crag under the keep with a smooth bump."""
    out = []
    for x, y in pts:
        d = abs(x - cx) / half
        if d < 1:
            y -= height * (1 - d * d) ** 1.6
        out.append((x, y))
    return out


def polygon(pts, colour):
    body = " ".join(f"{x:.1f},{y:.1f}" for x, y in pts + [(W + 10, H + 10), (-10, H + 10)])
    return f"fill '{colour}' polygon {body}\n"


def keep(cx, ground, k):
    """A ruined keep scaled by k: towers with crenellations, a broken spire, lit windows."""
    mvg = ["fill '#070a0e'\n"]
    lights = []
    towers = [  # dx, width, height, roof
        (-118, 26, 96, "flat"),
        (-78, 38, 150, "cone"),
        (-30, 62, 120, "flat"),
        (14, 30, 205, "cone"),
        (46, 44, 140, "broken"),
        (92, 28, 104, "cone"),
    ]
    x = lambda dx: cx + dx * k
    y = lambda dy: ground - dy * k
    # the crag the keep stands on, in the colour of its ridge
    mvg.insert(0, f"fill '#121a22' polygon {x(-210)},{ground + 160} {x(-160)},{ground + 30} {x(-136)},{ground + 2} "
                  f"{x(124)},{ground + 2} {x(155)},{ground + 40} {x(240)},{ground + 160}\n")
    mvg.append(f"rectangle {x(-130)},{y(70)} {x(118)},{ground + 6}\n")
    for dx, w, h, roof in towers:
        x0, x1, top, mid = x(dx), x(dx + w), y(h), x(dx + w / 2)
        mvg.append(f"rectangle {x0},{top} {x1},{ground + 6}\n")
        if roof == "cone":
            tip = top - w * 1.9 * k
            mvg.append(f"polygon {x0 - 4 * k},{top} {mid},{tip} {x1 + 4 * k},{top}\n")
            mvg.append(f"rectangle {mid - 0.6},{tip - 10 * k} {mid + 0.6},{tip}\n")
        elif roof == "flat":
            for mx in range(dx, dx + w - 3, 9):
                mvg.append(f"rectangle {x(mx)},{y(h + 8)} {x(mx + 5)},{top}\n")
        else:
            mvg.append(f"polygon {x0},{top} {x(dx + w * 0.3)},{y(h + 30)} {x(dx + w * 0.45)},{y(h + 12)} "
                       f"{x(dx + w * 0.7)},{y(h + 44)} {x1},{y(h + 6)} {x1},{top}\n")
        for wy in range(h - 20, 10, -30):
            if rng.random() < 0.5:
                lights.append((mid - 1.5, y(wy)))
    for mx in range(-130, 118, 11):
        mvg.append(f"rectangle {x(mx)},{y(78)} {x(mx + 6)},{y(70)}\n")
    return "".join(mvg), lights


def main(out):
    tmp = tempfile.mkdtemp(prefix="fundo-")
    p = lambda name: os.path.join(tmp, name)

    # Sky: deep night above, cold haze at the horizon, a faint ember glow low on the left.
    im("-size", f"{W}x{H}", "gradient:#05070d-#475569", "-sigmoidal-contrast", "3,70%", p("sky.png"))
    im("-size", f"{W}x{H}", "xc:black", "-fill", "white", "-draw", "ellipse 500,400 430,110 0,360",
       "-blur", "0x80", "+level-colors", "black,#7a141b", p("ember.png"))
    im("-size", f"{W}x{H}", "xc:black", "-fill", "white",
       "-draw", f"circle {MOON[0]},{MOON[1]} {MOON[0]},{MOON[1] + 90}", "-blur", "0x90",
       "+level-colors", "black,#a7bbd3", p("glow.png"))
    # Stars, thinned towards the horizon.
    im("-seed", "5", "-size", f"{W}x{H}", "xc:", "+noise", "Random", "-channel", "G", "-separate", "+channel",
       "-threshold", "99.88%", "-blur", "0x0.6", "-level", "0,45%",
       "(", "-size", f"{W}x{H}", "gradient:white-black", "-level", "0,55%", ")",
       "-compose", "multiply", "-composite", p("stars.png"))
    # Drifting cloud banks: stretched fractal plasma.
    im("-seed", "11", "-size", "550x120", "plasma:fractal", "-colorspace", "gray", "-auto-level",
       "-resize", f"{W}x{int(H * 0.62)}!", "-blur", "0x10", "-level", "40%,100%",
       "(", "-size", f"{W}x{int(H * 0.62)}", "gradient:white-black", ")",  # thin out towards the ridges
       "-compose", "multiply", "-composite", "-compose", "over", "-background", "black", "-gravity", "north", "-extent", f"{W}x{H}",
       "+level-colors", "black,#6b7c93", p("clouds.png"))

    # Moon: a disc with a faint mottled face.
    mx, my, mr = MOON
    d = 2 * mr + 4
    im("-size", f"{d}x{d}", "radial-gradient:#fbf8ee-#c9c5b5",
       "(", "-size", f"{d}x{d}", "xc:black", "-fill", "white", "-draw", f"circle {d / 2},{d / 2} {d / 2},{d / 2 + mr}",
       "-blur", "0x0.8", ")", "-alpha", "off", "-compose", "copy-opacity", "-composite",
       "-compose", "over", "-background", "none", "-gravity", "northwest", "-splice", f"{mx - d // 2}x{my - d // 2}",
       "-extent", f"{W}x{H}", p("moon.png"))

    # Ridges, far to near, each followed by a band of fog.
    far = ridge(355, 120, 0.55)
    mid = lift(ridge(440, 70, 0.52), 500, 170, 70)
    near = ridge(525, 55, 0.5)
    front = ridge(612, 40, 0.5)
    ground = min(y for x, y in mid if 460 < x < 540)
    keep_mvg, lights = keep(500, int(ground) + 6, 0.62)

    with open(p("far.mvg"), "w") as f:
        f.write(polygon(far, "#303d4d"))
    with open(p("mid.mvg"), "w") as f:
        f.write(polygon(mid, "#121a22") + keep_mvg)
    with open(p("near.mvg"), "w") as f:
        f.write(polygon(near, "#080b10"))
    with open(p("front.mvg"), "w") as f:
        f.write(polygon(front, "#030406") + trees())
    with open(p("lights.mvg"), "w") as f:
        f.write("fill '#ffb066'\n" + "".join(f"rectangle {x},{y} {x + 3},{y + 5}\n" for x, y in lights))
    for name in ("far", "mid", "near", "front", "lights"):
        with open(p(name + ".mvg")) as f:
            im("-size", f"{W}x{H}", "xc:none", "-draw", f.read(), p(name + ".png"))
    im(p("lights.png"), "(", "+clone", "-blur", "0x6", "-fill", "#ff5a2a", "-colorize", "100", ")",
       "-compose", "screen", "-composite", p("lights.png"))

    def fog(name, y, height, colour, seed, strength):
        im("-seed", seed, "-size", "400x80", "plasma:fractal", "-colorspace", "gray", "-auto-level",
           "-resize", f"{W}x{height}!", "-blur", "0x14", "-level", "10%,100%",
           "(", "-size", f"{W}x{height}", "gradient:black-white",
           "-function", "sinusoid", "1,-90,0.5,0.5", ")",  # soft top and bottom edges
           "-compose", "multiply", "-composite", "-evaluate", "multiply", strength,
           "-compose", "over", "-background", "black", "-gravity", "northwest", "-splice", f"0x{y}",
           "-extent", f"{W}x{H}", "+level-colors", f"black,{colour}", p(name))

    fog("fog1.png", 300, 150, "#8da0b4", 21, 0.55)
    fog("fog2.png", 420, 140, "#6f8296", 22, 0.6)
    fog("fog3.png", 520, 130, "#4c5868", 23, 0.7)

    im("-seed", "6", "-size", f"{W}x{H}", "xc:gray50", "-attenuate", "0.6", "+noise", "Gaussian",
       "-colorspace", "gray", p("grain.png"))

    # Vignette: darker corners, darkest at the bottom.
    im("-size", f"{W}x{H}", "radial-gradient:white-black", "-evaluate", "pow", "1.4", "+level", "30%,100%",
       p("vignette.png"))

    im(p("sky.png"),
       p("ember.png"), "-compose", "screen", "-composite",
       p("stars.png"), "-compose", "screen", "-composite",
       p("glow.png"), "-compose", "screen", "-composite",
       p("moon.png"), "-compose", "over", "-composite",
       p("clouds.png"), "-compose", "screen", "-composite",
       p("far.png"), "-compose", "over", "-composite",
       p("fog1.png"), "-compose", "screen", "-composite",
       p("mid.png"), "-compose", "over", "-composite",
       p("lights.png"), "-compose", "over", "-composite",
       p("fog2.png"), "-compose", "screen", "-composite",
       p("near.png"), "-compose", "over", "-composite",
       p("fog3.png"), "-compose", "screen", "-composite",
       p("front.png"), "-compose", "over", "-composite",
       p("vignette.png"), "-compose", "multiply", "-composite",
       p("grain.png"), "-compose", "soft-light", "-composite",
       "-modulate", "100,85,100", "-strip", "-interlace", "Plane",
       "-sampling-factor", "4:2:0", "-quality", "86", out)
    shutil.rmtree(tmp)


def trees():
    """Bare trees on the foreground ridge at the left, drawn as recursive branches."""
    lines = ["stroke '#030406' fill none stroke-linecap round\n"]

    def branch(x, y, angle, length, width, depth):
        import math
        x2 = x + math.cos(angle) * length
        y2 = y - math.sin(angle) * length
        lines.append(f"stroke-width {width:.1f} line {x:.1f},{y:.1f} {x2:.1f},{y2:.1f}\n")
        if depth == 0:
            return
        for turn in (rng.uniform(0.25, 0.6), -rng.uniform(0.25, 0.6)):
            branch(x2, y2, angle + turn, length * rng.uniform(0.62, 0.78), width * 0.68, depth - 1)

    import math
    branch(70, 640, math.pi / 2 + 0.08, 70, 7, 7)
    branch(190, 650, math.pi / 2 - 0.12, 48, 5, 6)
    branch(965, 650, math.pi / 2 + 0.1, 40, 4, 5)
    return "".join(lines)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "ui/fundo.jpg")
