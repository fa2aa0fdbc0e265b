#!/usr/bin/env python3
"""Draws the stick-figure body parts under content/art/figures/.

The figures share one set of proportions per build (content/art/STYLE.md, section 5), so they are
drawn from code: each part is a list of shapes in a frame whose origin is the part's joint (pivot),
y down, limbs hanging along +y, the figure facing +x. The frozen twin of every part is the same
shapes re-styled as translucent ice. Run it again after changing a figure:

    python3 tools/art/make_figures.py            # writes content/art/figures/**
"""
import math
import os
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "content", "art", "figures")

INK = "#1b1b24"
INK_LIGHT = "#5a5a70"
ICE_FILL = "#bfefff"
ICE_LINE = "#3b9cc4"
ICE_DETAIL = "#8fd8f0"
TEAL, TEAL_D, TEAL_L = "#1fa3a8", "#12696e", "#7fe0e0"
BLUE, BLUE_D = "#2f6fd6", "#1c418a"
STEEL, STEEL_D = "#b8c0cc", "#6c7684"
GOLD, GOLD_D = "#e0a526", "#8a6410"
LEATHER, LEATHER_D = "#8a5a35", "#4d2f19"
WOOD, WOOD_D = "#a8743f", "#5e3b1a"


# ---------------------------------------------------------------- shapes
class S:
    """One shape. kind: line, circle, ellipse, path, rect, poly. detail shapes (eyes, stitches) keep
    a faint trace on ice; glow shapes vanish on ice."""

    def __init__(self, kind, geo, fill="none", stroke="none", sw=0.0, opacity=1.0, role="body", cap="round"):
        self.kind, self.geo, self.fill, self.stroke, self.sw = kind, geo, fill, stroke, sw
        self.opacity, self.role, self.cap = opacity, role, cap

    def bounds(self):
        g, pad = self.geo, self.sw / 2
        if self.kind == "line":
            x1, y1, x2, y2 = g
            return min(x1, x2) - pad, min(y1, y2) - pad, max(x1, x2) + pad, max(y1, y2) + pad
        if self.kind == "circle":
            cx, cy, r = g
            return cx - r - pad, cy - r - pad, cx + r + pad, cy + r + pad
        if self.kind == "ellipse":
            cx, cy, rx, ry = g[:4]
            rot = g[4] if len(g) > 4 else 0
            m = max(rx, ry)
            if rot == 0:
                return cx - rx - pad, cy - ry - pad, cx + rx + pad, cy + ry + pad
            return cx - m - pad, cy - m - pad, cx + m + pad, cy + m + pad
        if self.kind == "rect":
            x, y, w, h = g[:4]
            return x - pad, y - pad, x + w + pad, y + h + pad
        pts = g if self.kind == "poly" else g[1]
        xs, ys = [p[0] for p in pts], [p[1] for p in pts]
        return min(xs) - pad, min(ys) - pad, max(xs) + pad, max(ys) + pad

    def svg(self, fill=None, stroke=None, sw=None, opacity=None):
        fill = self.fill if fill is None else fill
        stroke = self.stroke if stroke is None else stroke
        sw = self.sw if sw is None else sw
        op = self.opacity if opacity is None else opacity
        st = f'fill="{fill}"'
        if stroke != "none" and sw > 0:
            st += f' stroke="{stroke}" stroke-width="{f(sw)}" stroke-linecap="{self.cap}" stroke-linejoin="round"'
        if op < 1:
            st += f' opacity="{f(op)}"'
        g = self.geo
        if self.kind == "line":
            return f'<line x1="{f(g[0])}" y1="{f(g[1])}" x2="{f(g[2])}" y2="{f(g[3])}" {st}/>'
        if self.kind == "circle":
            return f'<circle cx="{f(g[0])}" cy="{f(g[1])}" r="{f(g[2])}" {st}/>'
        if self.kind == "ellipse":
            rot = g[4] if len(g) > 4 else 0
            tr = f' transform="rotate({f(rot)} {f(g[0])} {f(g[1])})"' if rot else ""
            return f'<ellipse cx="{f(g[0])}" cy="{f(g[1])}" rx="{f(g[2])}" ry="{f(g[3])}"{tr} {st}/>'
        if self.kind == "rect":
            rx = g[4] if len(g) > 4 else 0
            return f'<rect x="{f(g[0])}" y="{f(g[1])}" width="{f(g[2])}" height="{f(g[3])}" rx="{f(rx)}" {st}/>'
        if self.kind == "poly":
            return f'<polygon points="{" ".join(f"{f(x)},{f(y)}" for x, y in g)}" {st}/>'
        return f'<path d="{g[0]}" {st}/>'


def f(v):
    s = f"{v:.2f}".rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def line(x1, y1, x2, y2, w, c=INK, role="body", cap="round"):
    return S("line", (x1, y1, x2, y2), stroke=c, sw=w, role=role, cap=cap)


def circle(cx, cy, r, fill=INK, stroke="none", sw=0, role="body", opacity=1.0):
    return S("circle", (cx, cy, r), fill, stroke, sw, opacity, role)


def ellipse(cx, cy, rx, ry, fill, stroke="none", sw=0, rot=0, role="body", opacity=1.0):
    return S("ellipse", (cx, cy, rx, ry, rot), fill, stroke, sw, opacity, role)


def poly(pts, fill, stroke="none", sw=0, role="body", opacity=1.0):
    return S("poly", pts, fill, stroke, sw, opacity, role)


def rect(x, y, w, h, rx, fill, stroke="none", sw=0, role="body"):
    return S("rect", (x, y, w, h, rx), fill, stroke, sw, 1.0, role)


def path(d, pts, fill, stroke="none", sw=0, role="body", opacity=1.0):
    """d is the path data; pts are points that bound it (for the canvas size)."""
    return S("path", (d, pts), fill, stroke, sw, opacity, role)


# ---------------------------------------------------------------- writing
def write_part(folder, name, shapes, frozen=True, extra_facets=False, margin=3):
    bx = [s.bounds() for s in shapes]
    # The joint itself is always inside the canvas, so every pivot lies in 0..1.
    bx.append((0, 0, 0, 0))
    minx = math.floor(min(b[0] for b in bx)) - margin
    miny = math.floor(min(b[1] for b in bx)) - margin
    maxx = math.ceil(max(b[2] for b in bx)) + margin + (4 if frozen else 0)
    maxy = math.ceil(max(b[3] for b in bx)) + margin + (4 if frozen else 0)
    minx -= 4 if frozen else 0
    miny -= 4 if frozen else 0
    w, h = maxx - minx, maxy - miny
    pivot = (-minx / w, -miny / h)

    def doc(body):
        return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}" '
                f'data-pivot="{pivot[0]:.4f} {pivot[1]:.4f}">\n<g transform="translate({-minx} {-miny})">\n'
                + "\n".join(body) + "\n</g>\n</svg>\n")

    os.makedirs(os.path.join(OUT, folder), exist_ok=True)
    with open(os.path.join(OUT, folder, name + ".svg"), "w") as fh:
        fh.write(doc([s.svg() for s in shapes]))
    if not frozen:
        return
    body = ['<g opacity="0.88">']
    solid = [s for s in shapes if s.role not in ("glow",)]
    # Outline pass: every shape a little fatter in the ice line colour, then the ice fill on top.
    for s in solid:
        if s.role == "detail":
            continue
        has_fill = s.fill != "none"
        body.append(s.svg(fill=ICE_LINE if has_fill else "none", stroke=ICE_LINE, sw=s.sw + 6 if s.sw else 6,
                          opacity=1))
    for s in solid:
        if s.role == "detail":
            continue
        has_fill = s.fill != "none"
        body.append(s.svg(fill=ICE_FILL if has_fill else "none", stroke=ICE_FILL if s.sw else "none",
                          opacity=1))
    for s in solid:
        if s.role == "detail":
            body.append(s.svg(fill=ICE_DETAIL if s.fill != "none" else "none",
                              stroke=ICE_DETAIL if s.stroke != "none" else "none", opacity=1))
    # Facets: two white strokes across the part, and a hexagon on heads and torsos.
    bxs = [b for s, b in zip(shapes, bx) if s.role == "body"] or bx[:-1]
    x0, y0 = min(b[0] for b in bxs), min(b[1] for b in bxs)
    x1, y1 = max(b[2] for b in bxs), max(b[3] for b in bxs)
    cw, ch = x1 - x0, y1 - y0
    fw = max(2.0, min(cw, ch) * 0.12)
    body.append(line(x0 + cw * 0.3, y0 + ch * 0.22, x0 + cw * 0.42, y0 + ch * 0.38, fw, "#ffffff").svg(opacity=0.65))
    body.append(line(x0 + cw * 0.55, y0 + ch * 0.55, x0 + cw * 0.62, y0 + ch * 0.7, fw * 0.7, "#ffffff").svg(opacity=0.5))
    if extra_facets:
        cx, cy, r = x0 + cw * 0.55, y0 + ch * 0.5, min(cw, ch) * 0.22
        hexa = [(cx + r * math.cos(math.radians(60 * i + 30)), cy + r * math.sin(math.radians(60 * i + 30)))
                for i in range(6)]
        body.append(poly(hexa, "none", "#ffffff", max(1.5, r * 0.15)).svg(opacity=0.7))
    body.append("</g>")
    with open(os.path.join(OUT, folder, name + "_frozen.svg"), "w") as fh:
        fh.write(doc(body))


# ---------------------------------------------------------------- proportions (SVG units, STYLE.md 5)
HUMAN = dict(head=56, torso=80, torso_t=18, shoulder=8, ua=42, ua_t=12, la=40, la_t=11, ul=50, ul_t=14, ll=48, ll_t=13)
ORK = dict(head=64, torso=82, torso_t=26, shoulder=10, ua=44, ua_t=16, la=42, la_t=15, ul=46, ul_t=18, ll=44, ll_t=17)
GOLEM = dict(head=72, torso=110, torso_t=56, shoulder=16, ua=58, ua_t=30, la=56, la_t=30, ul=56, ul_t=32, ll=52, ll_t=32)
DUMMY = dict(head=56, torso=80, torso_t=30, shoulder=10, ua=36, ua_t=10, la=34, la_t=9, ul=50, ul_t=8, ll=48, ll_t=8)
FAIRY = dict(head=34, torso=44, torso_t=10, shoulder=5, ua=23, ua_t=7, la=22, la_t=6, ul=27, ul_t=8, ll=26, ll_t=7)


def head_base(P, eye=True, eye_color="#ffffff", color=INK):
    r = P["head"] / 2
    out = [circle(0, -r, r, color)]
    out.append(path(f"M {f(-r*0.62)} {f(-r*1.55)} A {f(r*0.8)} {f(r*0.8)} 0 0 1 {f(r*0.2)} {f(-r*1.86)}",
                    [(-r * 0.7, -r * 1.9), (r * 0.3, -r * 1.5)], "none", INK_LIGHT, max(2, r * 0.12), role="detail"))
    if eye:
        out.append(ellipse(r * 0.45, -r * 1.05, r * 0.13, r * 0.2, eye_color, role="detail"))
    return out


def limb(length, t, color=INK):
    return [line(0, 0, 0, length, t, color)]


def lower_arm(P, color=INK, hand=INK):
    return limb(P["la"], P["la_t"], color) + [circle(0, P["la"], P["la_t"] * 0.66, hand)]


def lower_leg(P, color=INK):
    t = P["ll_t"]
    return limb(P["ll"], t, color) + [line(0, P["ll"], t * 0.95, P["ll"] + t * 0.18, t * 0.95, color)]


def torso_base(P, color=INK):
    return [line(0, 0, 0, P["torso"], P["torso_t"], color)]


def cloak(P, color, dark, length_extra=18, flare=16):
    """A cloak hanging from the shoulders and flaring backwards (-x)."""
    t, L = P["torso_t"], P["torso"]
    pts = [(-t * 0.6, 2), (t * 0.55, 2), (t * 0.55, L * 0.55), (-flare * 0.3, L + length_extra),
           (-t * 0.6 - flare, L + length_extra - 6)]
    d = (f"M {f(pts[0][0])} {f(pts[0][1])} L {f(pts[1][0])} {f(pts[1][1])} L {f(pts[2][0])} {f(pts[2][1])} "
         f"Q {f(pts[2][0])} {f(L + length_extra*0.6)} {f(pts[3][0])} {f(pts[3][1])} "
         f"L {f(pts[4][0])} {f(pts[4][1])} Q {f(-t*0.9-flare*0.6)} {f(L*0.5)} {f(pts[0][0])} {f(pts[0][1])} Z")
    return path(d, pts, color, dark, 3)


def sleeve(length, t, color, dark):
    return line(0, 1, 0, length, t + 6, dark), line(0, 1, 0, length, t + 1, color)


def write_rig(folder, P, head=None, torso=None, ua=None, la=None, ul=None, ll=None, extra=None):
    write_part(folder, "head", head if head is not None else head_base(P), extra_facets=True)
    write_part(folder, "torso", torso if torso is not None else torso_base(P), extra_facets=True)
    write_part(folder, "upper_arm", ua if ua is not None else limb(P["ua"], P["ua_t"]))
    write_part(folder, "lower_arm", la if la is not None else lower_arm(P))
    write_part(folder, "upper_leg", ul if ul is not None else limb(P["ul"], P["ul_t"]))
    write_part(folder, "lower_leg", ll if ll is not None else lower_leg(P))
    for name, shapes in (extra or {}).items():
        write_part(folder, name, shapes)


# ---------------------------------------------------------------- figures
def mage():
    P = HUMAN
    t, L = P["torso_t"], P["torso"]
    torso = [cloak(P, TEAL, TEAL_D)] + torso_base(P) + [
        line(-t * 0.5, 6, t * 0.5, L * 0.62, 6, BLUE),                  # sash
        path(f"M {-t*0.7} 0 Q 0 10 {t*0.75} 0 L {t*0.6} -6 Q 0 3 {-t*0.6} -6 Z",
             [(-t * 0.7, -6), (t * 0.75, 10)], TEAL_L, TEAL_D, 2.5),      # collar
    ]
    ua = limb(P["ua"], P["ua_t"]) + list(sleeve(P["ua"] * 0.7, P["ua_t"], TEAL, TEAL_D))
    la = lower_arm(P) + [line(0, P["la"] * 0.72, 0, P["la"] * 0.82, P["la_t"] + 4, BLUE)]
    write_rig("mage", P, torso=torso, ua=ua, la=la)


def enemy_mage():
    P = HUMAN
    r, t, L = P["head"] / 2, P["torso_t"], P["torso"]
    PLUM, PLUM_D = "#8e2c5a", "#541833"
    hat = [
        path(f"M {-r*1.25} {-r*1.25} L {r*1.25} {-r*1.25} L {r*0.2} {-r*3.4} Q {-r*0.8} {-r*2.6} {-r*1.3} {-r*3.0} "
             f"Q {-r*0.9} {-r*2.1} {-r*0.65} {-r*1.6} Z",
             [(-r * 1.3, -r * 3.4), (r * 1.25, -r * 1.25)], PLUM, PLUM_D, 3),
        line(-r * 0.95, -r * 1.45, r * 0.95, -r * 1.45, 5, GOLD),
    ]
    head = head_base(P, eye_color="#ffb13b") + hat
    robe = path(f"M {-t*0.6} 2 L {t*0.6} 2 L {t*1.3} {L+14} Q 0 {L+20} {-t*1.4} {L+14} Z",
                [(-t * 1.4, 2), (t * 1.3, L + 20)], PLUM, PLUM_D, 3)
    torso = torso_base(P) + [robe, line(-t * 0.9, L * 0.58, t * 0.85, L * 0.58, 5, GOLD),
                             line(0, 6, 0, L * 0.55, 3, GOLD_D, role="detail")]
    ua = limb(P["ua"], P["ua_t"]) + list(sleeve(P["ua"], P["ua_t"], PLUM, PLUM_D))
    la = lower_arm(P) + list(sleeve(P["la"] * 0.55, P["la_t"] + 2, PLUM, PLUM_D))
    write_rig("enemy_mage", P, head=head, torso=torso, ua=ua, la=la)


def archer():
    P = HUMAN
    r, t, L = P["head"] / 2, P["torso_t"], P["torso"]
    AMB, AMB_D = "#d97706", "#8a4b04"
    hood = path(f"M {r*0.55} {-r*2.05} Q {-r*0.6} {-r*2.5} {-r*1.15} {-r*1.5} L {-r*1.9} {-r*0.2} "
                f"L {-r*0.9} {-r*0.35} Q {-r*0.5} {-r*0.05} {r*0.05} {-r*0.1} Q {-r*0.55} {-r*1.1} {r*0.55} {-r*2.05} Z",
                [(-r * 1.9, -r * 2.5), (r * 0.55, 0)], AMB, AMB_D, 3)
    head = head_base(P) + [hood]
    quiver = [rect(-t * 1.3, -8, 12, 46, 4, LEATHER, LEATHER_D, 3)]
    quiver[0] = S("rect", (-t * 1.3, -8, 12, 46, 4), LEATHER, LEATHER_D, 3)
    fl = [poly([(-t * 1.3 + 1, -8), (-t * 1.3 + 5, -20), (-t * 1.3 + 8, -8)], "#f4efe6", STEEL_D, 2),
          poly([(-t * 1.3 + 5, -8), (-t * 1.3 + 10, -18), (-t * 1.3 + 12, -8)], "#e8792b", AMB_D, 2)]
    tunic = path(f"M {-t*0.62} 4 L {t*0.62} 4 L {t*0.9} {L+6} L {-t*0.95} {L+6} Z",
                 [(-t * 0.95, 4), (t * 0.9, L + 6)], "#6b4a2a", LEATHER_D, 3)
    torso = fl + quiver + torso_base(P) + [tunic, line(-t * 0.6, 8, t * 0.6, L * 0.7, 4, LEATHER_D),
                                          line(-t * 0.85, L * 0.66, t * 0.8, L * 0.66, 5, AMB)]
    la = lower_arm(P) + [line(0, P["la"] * 0.45, 0, P["la"] * 0.8, P["la_t"] + 5, LEATHER)]
    write_rig("archer", P, head=head, torso=torso, la=la)


def spearman():
    P = HUMAN
    r, t, L = P["head"] / 2, P["torso_t"], P["torso"]
    RED, RED_D = "#c0392b", "#7a2018"
    band = [line(-r * 0.98, -r * 1.3, r * 0.98, -r * 1.3, 8, RED),
            path(f"M {-r*0.9} {-r*1.3} Q {-r*1.6} {-r*1.2} {-r*2.1} {-r*0.6} L {-r*1.8} {-r*0.45} "
                 f"Q {-r*1.4} {-r*0.95} {-r*0.85} {-r*1.1} Z", [(-r * 2.1, -r * 1.3), (-r * 0.85, -r * 0.45)], RED, RED_D, 2.5),
            path(f"M {-r*0.9} {-r*1.2} Q {-r*1.4} {-r*0.7} {-r*1.5} {-r*0.05} L {-r*1.2} 0 "
                 f"Q {-r*1.15} {-r*0.6} {-r*0.8} {-r*1.0} Z", [(-r * 1.5, -r * 1.2), (-r * 0.8, 0)], RED, RED_D, 2.5)]
    head = head_base(P) + band
    tunic = path(f"M {-t*0.62} 3 L {t*0.62} 3 L {t*1.1} {L+10} L {-t*1.15} {L+10} Z",
                 [(-t * 1.15, 3), (t * 1.1, L + 10)], RED, RED_D, 3)
    torso = torso_base(P) + [tunic, line(-t * 0.9, L * 0.62, t * 0.88, L * 0.62, 6, LEATHER),
                             circle(t * 0.2, L * 0.62, 4, GOLD, GOLD_D, 1.5)]
    write_rig("spearman", P, head=head, torso=torso)


def ork_head(P, accent, accent_d, look):
    r = P["head"] / 2
    out = [circle(0, -r, r, INK),
           path(f"M {r*0.1} {-r*0.55} Q {r*1.25} {-r*0.6} {r*1.15} {-r*0.05} Q {r*0.6} {r*0.12} {-r*0.2} 0 Z",
                [(-r * 0.2, -r * 0.6), (r * 1.25, r * 0.12)], INK),                           # heavy jaw
           poly([(r * 0.55, -r * 0.35), (r * 0.68, -r * 0.95), (r * 0.8, -r * 0.32)], "#f4efe6", "#8c8270", 1.5),
           poly([(r * 0.9, -r * 0.3), (r * 1.0, -r * 0.78), (r * 1.08, -r * 0.28)], "#f4efe6", "#8c8270", 1.5),
           ellipse(r * 0.5, -r * 1.15, r * 0.16, r * 0.12, "#ffcf3f", rot=-15, role="detail"),
           line(r * 0.2, -r * 1.4, r * 0.8, -r * 1.25, 4, INK_LIGHT, role="detail")]        # brow
    if look == 1:  # mohawk and war paint
        spikes = []
        for i in range(5):
            a = math.radians(-150 + i * 28)
            bx, by = r * 0.95 * math.cos(a), -r + r * 0.95 * math.sin(a)
            tx, ty = r * 1.55 * math.cos(a), -r + r * 1.55 * math.sin(a)
            nx, ny = -math.sin(a) * 5, math.cos(a) * 5
            spikes.append(poly([(bx - nx, by - ny), (tx, ty), (bx + nx, by + ny)], accent, accent_d, 2.5))
        out = spikes + out + [line(r * 0.15, -r * 0.95, r * 0.85, -r * 0.85, 5, accent, role="detail")]
    elif look == 2:  # hide cap with horns
        out += [path(f"M {-r*1.02} {-r*1.15} Q 0 {-r*2.45} {r*1.02} {-r*1.15} Z", [(-r * 1.02, -r * 2.2), (r * 1.02, -r * 1.15)],
                     accent, accent_d, 3),
                path(f"M {r*0.45} {-r*1.8} Q {r*1.45} {-r*2.0} {r*1.35} {-r*2.85} Q {r*1.05} {-r*2.25} {r*0.25} {-r*1.55} Z",
                     [(r * 0.25, -r * 2.85), (r * 1.45, -r * 1.55)], "#e8dcc0", "#8c8270", 2.5),
                path(f"M {-r*0.45} {-r*1.8} Q {-r*1.45} {-r*2.0} {-r*1.35} {-r*2.85} Q {-r*1.05} {-r*2.25} {-r*0.25} {-r*1.55} Z",
                     [(-r * 1.45, -r * 2.85), (-r * 0.25, -r * 1.55)], "#e8dcc0", "#8c8270", 2.5)]
    else:  # iron half-helm with a spike
        out += [path(f"M {-r*1.04} {-r*1.0} Q 0 {-r*2.5} {r*1.04} {-r*1.0} L {r*0.9} {-r*1.2} L {-r*0.9} {-r*1.2} Z",
                     [(-r * 1.04, -r * 2.15), (r * 1.04, -r * 1.0)], "#8a929e", "#4a515c", 3),
                poly([(-r * 0.2, -r * 1.95), (0, -r * 2.7), (r * 0.2, -r * 1.95)], accent, accent_d, 2.5)]
    return out


def ork(n):
    P = ORK
    t, L = P["torso_t"], P["torso"]
    accent, dark = {1: ("#e0452b", "#8c2414"), 2: ("#a0522d", "#5e2f18"), 3: ("#e8792b", "#8f4410")}[n]
    loin = path(f"M {-t*0.6} {L-8} L {t*0.6} {L-8} L {t*0.45} {L+16} L {t*0.05} {L+10} L {-t*0.35} {L+18} L {-t*0.6} {L+6} Z",
                [(-t * 0.6, L - 8), (t * 0.6, L + 18)], accent, dark, 3)
    torso = torso_base(P) + [loin, line(-t * 0.62, L - 8, t * 0.62, L - 8, 6, LEATHER)]
    ua = limb(P["ua"], P["ua_t"])
    la = lower_arm(P)
    if n == 1:
        torso.append(line(-t * 0.3, 10, t * 0.35, 30, 5, accent, role="detail"))
        la = la + [line(0, P["la"] * 0.5, 0, P["la"] * 0.75, P["la_t"] + 4, accent)]
    elif n == 2:
        torso.append(path(f"M {-t*0.62} 4 L {t*0.62} 4 L {t*0.55} {L*0.55} L 0 {L*0.45} L {-t*0.55} {L*0.55} Z",
                          [(-t * 0.62, 4), (t * 0.62, L * 0.55)], accent, dark, 3))
        torso.append(line(-t * 0.3, 12, t * 0.3, 12, 2, "#e8dcc0", role="detail"))
    else:
        spikes = [poly([(-9, -8), (-4, -22), (1, -8)], "#d9dde3", "#4a515c", 2),
                  poly([(0, -9), (6, -24), (11, -7)], "#d9dde3", "#4a515c", 2)]
        pauldron = path(f"M -16 -4 Q 0 -18 16 -4 L 14 14 Q 0 20 -14 14 Z", [(-16, -18), (16, 20)], accent, dark, 3)
        ua = ua + spikes + [pauldron, line(-10, 6, 10, 6, 2.5, dark, role="detail")]
        torso.append(line(-t * 0.62, 6, t * 0.62, 6, 7, "#8a929e"))
    write_rig(f"ork_{n}", P, head=ork_head(P, accent, dark, n), torso=torso, ua=ua, la=la)


def swordsman():
    P = HUMAN
    r, t, L = P["head"] / 2, P["torso_t"], P["torso"]
    RED, RED_D = "#b3262e", "#6b151b"
    tabard = path(f"M {-t*0.55} 2 L {t*0.55} 2 L {t*0.75} {L+12} L {-t*0.75} {L+12} Z",
                  [(-t * 0.75, 2), (t * 0.75, L + 12)], RED, RED_D, 3)
    torso = torso_base(P) + [tabard, line(-t * 0.8, L * 0.6, t * 0.8, L * 0.6, 5, LEATHER_D)]
    write_rig("swordsman", P, torso=torso)
    # Armour pieces: each sits on the bone of the same name and shares its pivot.
    helmet = [path(f"M {-r*1.12} {-r*0.85} L {-r*1.12} {-r*1.25} Q {-r*1.0} {-r*2.25} 0 {-r*2.25} Q {r*1.0} {-r*2.25} {r*1.12} {-r*1.25} "
                   f"L {r*1.12} {-r*0.7} L {r*0.35} {-r*0.7} L {r*0.35} {-r*1.0} L {r*0.95} {-r*1.0} L {r*0.95} {-r*1.2} L {-r*0.2} {-r*1.2} "
                   f"L {-r*0.2} {-r*0.55} Z", [(-r * 1.12, -r * 2.25), (r * 1.12, -r * 0.55)], STEEL, STEEL_D, 3.5),
              path(f"M {-r*0.6} {-r*2.1} Q {-r*0.2} {-r*3.0} {r*0.7} {-r*2.55} Q {r*0.2} {-r*2.55} {r*0.05} {-r*2.2} Z",
                   [(-r * 0.6, -r * 3.0), (r * 0.7, -r * 2.1)], RED, RED_D, 2.5),
              line(-r * 0.7, -r * 1.75, -r * 0.2, -r * 2.0, 3, "#ffffff", role="detail")]
    write_part("swordsman", "helmet", helmet, extra_facets=True)
    breast = [path(f"M {-t*0.95} 0 Q 0 -6 {t*0.95} 0 L {t*1.0} {L*0.58} Q 0 {L*0.7} {-t*1.0} {L*0.58} Z",
                   [(-t * 1.0, -6), (t * 1.0, L * 0.7)], STEEL, STEEL_D, 3.5),
              line(0, 4, 0, L * 0.6, 2.5, STEEL_D, role="detail"),
              line(-t * 0.55, 8, -t * 0.2, L * 0.4, 3, "#ffffff", role="detail")]
    write_part("swordsman", "breastplate", breast, extra_facets=True)
    write_part("swordsman", "pauldron", [path("M -13 -6 Q 0 -16 13 -6 L 12 16 Q 0 21 -12 16 Z", [(-13, -16), (13, 21)],
                                               STEEL, STEEL_D, 3.5), line(-11, 5, 11, 5, 2.5, STEEL_D, role="detail")])
    write_part("swordsman", "bracer", [rect(-8.5, P["la"] * 0.35, 17, P["la"] * 0.5, 4, STEEL, STEEL_D, 3)])
    write_part("swordsman", "greave", [rect(-9.5, P["ll"] * 0.2, 19, P["ll"] * 0.65, 5, STEEL, STEEL_D, 3),
                                       line(-4, P["ll"] * 0.3, -4, P["ll"] * 0.75, 2.5, "#ffffff", role="detail")])
    write_part("swordsman", "tasset", [path(f"M {-t*0.95} -4 L {t*0.95} -4 L {t*1.2} 18 L {-t*1.2} 18 Z",
                                            [(-t * 1.2, -4), (t * 1.2, 18)], STEEL, STEEL_D, 3.5),
                                       line(-t * 0.9, 7, t * 0.9, 7, 2.5, STEEL_D, role="detail")])
    # Shields: held at the wrist, face towards +x.
    kite = [path("M -34 -40 Q 0 -50 34 -40 L 30 10 Q 20 44 0 56 Q -20 44 -30 10 Z", [(-34, -50), (34, 56)], STEEL, STEEL_D, 4),
            path("M -26 -34 Q 0 -42 26 -34 L 23 8 Q 15 36 0 46 Q -15 36 -23 8 Z", [(-26, -42), (26, 46)], "none", "#d9dde3", 2.5,
                 role="detail"),
            # A heraldic chevron: a plain cross on a light field would read as a protected emblem.
            path("M -23 -6 L 0 16 L 23 -6 L 23 12 L 0 34 L -23 12 Z",
                 [(-23, -6), (23, 34)], RED, RED_D, 3)]
    kite += [circle(x, y, 3, "#e8ecf2", STEEL_D, 1.5) for x, y in ((-26, -32), (26, -32), (-22, 14), (22, 14), (0, 44))]
    write_part("swordsman", "shield_iron", kite, frozen=False)

    def planks(cracked):
        out = [path("M -36 -30 Q 0 -52 36 -30 L 36 30 Q 0 52 -36 30 Z", [(-36, -52), (36, 52)], WOOD, WOOD_D, 4)]
        for x in (-18, 0, 18):
            out.append(line(x, -44 if x == 0 else -40, x, 44 if x == 0 else 40, 3, WOOD_D, role="detail"))
        out += [line(-34, -18, 34, -18, 7, "#8a929e"), line(-34, 18, 34, 18, 7, "#8a929e")]
        out += [circle(x, y, 2.5, "#d9dde3", "#4a515c", 1.2) for x in (-27, -9, 9, 27) for y in (-18, 18)]
        if cracked:
            out += [path("M 6 -46 L 2 -24 L 12 -8 L 4 10 L 10 28 L 4 46", [(2, -46), (12, 46)], "none", "#2b1a0c", 3.5),
                    path("M 2 -24 L -12 -16", [(-12, -24), (2, -16)], "none", "#2b1a0c", 2.5),
                    path("M 12 -8 L 26 2", [(12, -8), (26, 2)], "none", "#2b1a0c", 2.5),
                    path("M 4 10 L -16 22", [(-16, 10), (4, 22)], "none", "#2b1a0c", 2.5)]
        return out

    write_part("swordsman", "shield_wood", planks(False), frozen=False)
    write_part("swordsman", "shield_wood_broken", planks(True), frozen=False)
    write_part("swordsman", "shield_wood_part", [poly([(-10, -22), (6, -26), (12, -6), (4, 8), (9, 24), (-6, 22), (-12, 0)],
                                                      WOOD, WOOD_D, 3.5), line(-2, -20, -1, 18, 2.5, WOOD_D, role="detail")],
               frozen=False)


def bombman():
    P = HUMAN
    r, t, L = P["head"] / 2, P["torso_t"], P["torso"]
    Y, Y_D = "#f0b429", "#94680c"
    band = [path(f"M {-r*1.02} {-r*1.05} Q 0 {-r*2.5} {r*1.02} {-r*1.05} L {r*1.0} {-r*1.35} Q 0 {-r*1.6} {-r*1.0} {-r*1.35} Z",
                 [(-r * 1.02, -r * 2.1), (r * 1.02, -r * 1.05)], Y, Y_D, 3),
            path(f"M {-r*0.95} {-r*1.25} Q {-r*1.7} {-r*1.55} {-r*1.95} {-r*1.0} Q {-r*1.5} {-r*1.1} {-r*0.95} {-r*1.1} Z",
                 [(-r * 1.95, -r * 1.55), (-r * 0.95, -r * 1.0)], Y, Y_D, 2.5),
            path(f"M {-r*0.95} {-r*1.15} Q {-r*1.6} {-r*0.8} {-r*1.7} {-r*0.35} Q {-r*1.3} {-r*0.7} {-r*0.9} {-r*1.0} Z",
                 [(-r * 1.7, -r * 1.15), (-r * 0.9, -r * 0.35)], Y, Y_D, 2.5),
            circle(-r * 0.95, -r * 1.18, 4, Y, Y_D, 2)]
    head = head_base(P) + band
    torso = torso_base(P) + [line(-t * 0.6, 6, t * 0.6, L * 0.72, 6, LEATHER)] + [
        S("rect", (-4 + i * 0.0 + (-t * 0.6 + (t * 1.2) * (i + 0.5) / 3) - 3, 6 + (L * 0.66) * (i + 0.5) / 3 - 5, 9, 10, 2),
          "#e8792b", "#8f4410", 2) for i in range(3)]
    write_rig("bombman", P, head=head, torso=torso)
    bomb = [circle(0, 0, 22, "#2a2a36", "#0d0d14", 3.5),
            circle(-8, -8, 6, "#5a5a70", role="detail"),
            rect(-7, -28, 14, 9, 2, "#6c7684", "#3a3f48", 2.5),
            path("M 0 -28 Q 4 -40 14 -42", [(0, -42), (14, -28)], "none", "#c9a876", 3),
            poly([(14, -52), (17, -45), (24, -45), (18, -40), (21, -33), (14, -38), (8, -33), (10, -40), (4, -45), (11, -45)],
                 "#ffd23f", "#e8792b", 1.5, role="glow")]
    write_part("bombman", "bomb", bomb, frozen=False)


def block_limb(length, t, fill, dark, cracks=True, grain=False, fist=False):
    h = length + t * 0.8
    out = [rect(-t / 2, -t * 0.4, t, h, t * 0.3, fill, dark, 4)]
    out.append(line(-t * 0.28, -t * 0.2, -t * 0.28, length * 0.5, 3, "#ffffff" if not grain else "#c99a62", role="detail"))
    if cracks:
        out.append(path(f"M {t*0.2} {length*0.15} L {t*0.05} {length*0.35} L {t*0.25} {length*0.5}",
                        [(t * 0.05, length * 0.15), (t * 0.25, length * 0.5)], "none", dark, 2.5, role="detail"))
    if grain:
        for k in (0.3, 0.65):
            out.append(path(f"M {-t*0.35} {length*k} Q 0 {length*k+6} {t*0.35} {length*k}",
                            [(-t * 0.35, length * k), (t * 0.35, length * k + 6)], "none", dark, 2, role="detail"))
    if fist:
        out.append(rect(-t * 0.62, length - t * 0.35, t * 1.24, t * 0.9, t * 0.3, fill, dark, 4))
    return out


def golem(wooden):
    P = GOLEM
    fill, dark = ("#9a6a3a", "#5a3a1c") if wooden else ("#8a8276", "#4f4a43")
    eye = "#ffd25a" if wooden else "#ff9a3c"
    r, t, L = P["head"] / 2, P["torso_t"], P["torso"]
    head = [poly([(-r * 0.9, -r * 0.1), (-r * 1.05, -r * 1.2), (-r * 0.6, -r * 1.95), (r * 0.4, -r * 2.05), (r * 1.05, -r * 1.45),
                  (r * 1.0, -r * 0.25), (r * 0.3, r * 0.05)], fill, dark, 4),
            rect(r * 0.05, -r * 1.25, r * 0.75, r * 0.22, 4, eye, role="glow"),
            ellipse(r * 0.45, -r * 1.14, r * 0.55, r * 0.3, eye, role="glow", opacity=0.35),
            line(-r * 0.6, -r * 1.6, -r * 0.2, -r * 1.8, 3, "#ffffff" if not wooden else "#c99a62", role="detail")]
    if wooden:
        head += [ellipse(-r * 0.5, -r * 2.0, 12, 6, "#6aa84f", "#3d6b2a", 2.5, rot=-30),
                 ellipse(-r * 0.05, -r * 2.15, 11, 5, "#6aa84f", "#3d6b2a", 2.5, rot=20)]
    else:
        head.append(path(f"M {-r*0.2} {-r*1.95} L {-r*0.35} {-r*1.55} L {-r*0.1} {-r*1.35}",
                         [(-r * 0.35, -r * 1.95), (-r * 0.1, -r * 1.35)], "none", dark, 2.5, role="detail"))
    torso = [poly([(-t * 0.55, -10), (t * 0.5, -12), (t * 0.62, L * 0.45), (t * 0.45, L + 6), (-t * 0.42, L + 8),
                   (-t * 0.62, L * 0.5)], fill, dark, 4),
             line(-t * 0.32, 4, -t * 0.36, L * 0.45, 3, "#ffffff" if not wooden else "#c99a62", role="detail")]
    if wooden:
        for k in (0.25, 0.55, 0.8):
            torso.append(path(f"M {-t*0.45} {L*k} Q 0 {L*k+8} {t*0.45} {L*k}", [(-t * 0.45, L * k), (t * 0.45, L * k + 8)],
                              "none", dark, 2.5, role="detail"))
        torso.append(ellipse(t * 0.15, L * 0.42, 8, 11, "#5a3a1c", role="detail"))
    else:
        torso += [path(f"M {t*0.1} {L*0.1} L {-t*0.05} {L*0.3} L {t*0.2} {L*0.42} L {t*0.05} {L*0.6}",
                       [(-t * 0.05, L * 0.1), (t * 0.2, L * 0.6)], "none", dark, 3, role="detail"),
                  poly([(t * 0.15, L * 0.3), (t * 0.28, L * 0.4), (t * 0.15, L * 0.5), (t * 0.02, L * 0.4)], eye, role="glow")]
    ua = block_limb(P["ua"], P["ua_t"], fill, dark, not wooden, wooden)
    la = block_limb(P["la"], P["la_t"], fill, dark, not wooden, wooden, fist=True)
    ul = block_limb(P["ul"], P["ul_t"], fill, dark, not wooden, wooden)
    ll = block_limb(P["ll"], P["ll_t"], fill, dark, not wooden, wooden) + [
        rect(-P["ll_t"] * 0.5, P["ll"] - 4, P["ll_t"] * 1.35, P["ll_t"] * 0.55, 6, fill, dark, 4)]
    write_rig("wooden_golem" if wooden else "golem", P, head=head, torso=torso, ua=ua, la=la, ul=ul, ll=ll)


def dummy():
    P = DUMMY
    r, t, L = P["head"] / 2, P["torso_t"], P["torso"]
    SACK, SACK_D = "#d9b36c", "#8c6d34"
    POLE, POLE_D = "#8a5a35", "#4d2f19"
    head = [rect(-r * 0.95, -r * 2.0, r * 1.9, r * 1.95, r * 0.7, SACK, SACK_D, 3.5),
            line(r * 0.2, -r * 1.35, r * 0.55, -r * 1.0, 3.5, INK, role="detail"),
            line(r * 0.55, -r * 1.35, r * 0.2, -r * 1.0, 3.5, INK, role="detail"),
            line(-r * 0.35, -r * 1.35, -r * 0.0, -r * 1.0, 3.5, INK, role="detail"),
            line(0, -r * 1.35, -r * 0.35, -r * 1.0, 3.5, INK, role="detail"),
            path(f"M {-r*0.3} {-r*0.55} L {-r*0.15} {-r*0.65} L 0 {-r*0.55} L {r*0.15} {-r*0.65} L {r*0.3} {-r*0.55}",
                 [(-r * 0.3, -r * 0.65), (r * 0.3, -r * 0.55)], "none", INK, 2.5, role="detail"),
            poly([(-r * 0.3, -r * 2.0), (-r * 0.2, -r * 2.45), (-r * 0.05, -r * 1.95), (r * 0.1, -r * 2.4), (r * 0.25, -r * 1.95)],
                 "#f0d080", SACK_D, 2)]
    torso = [line(0, -4, 0, L + 10, 9, POLE, cap="butt"),
             rect(-t * 0.75, 0, t * 1.5, L * 0.85, t * 0.55, SACK, SACK_D, 3.5),
             line(-t * 0.75, 8, t * 0.75, 8, 4, "#b08a45"),
             path(f"M {-t*0.2} {L*0.3} l 6 6 m 0 -6 l -6 6 M {t*0.15} {L*0.5} l 6 6 m 0 -6 l -6 6",
                  [(-t * 0.2, L * 0.3), (t * 0.15 + 6, L * 0.5 + 6)], "none", INK, 2.5, role="detail"),
             circle(t * 0.1, L * 0.4, 13, "none", "#c0392b", 3, role="detail"),
             circle(t * 0.1, L * 0.4, 5, "#c0392b", role="detail")]
    ua = [line(0, 0, 0, P["ua"], P["ua_t"], POLE)]
    la = [line(0, 0, 0, P["la"], P["la_t"], POLE)] + [
        line(0, P["la"], dx, P["la"] + 12, 3, "#f0d080") for dx in (-6, -2, 2, 6)]
    ul = [line(0, 0, 0, P["ul"], P["ul_t"] + 2, POLE, cap="butt")]
    ll = [line(0, 0, 0, P["ll"], P["ll_t"] + 2, POLE, cap="butt"), rect(-22, P["ll"] - 2, 44, 9, 3, POLE, POLE_D, 3)]
    write_rig("dummy", P, head=head, torso=torso, ua=ua, la=la, ul=ul, ll=ll)


def decoy():
    """The decoy skill's stand-in: the mage's shape, but a pale teal magic copy."""
    P = HUMAN
    GHOST, GHOST_D = "#a9ecec", TEAL_D

    def ghost_limb(length, t):
        return [line(0, 0, 0, length, t + 5, GHOST_D), line(0, 0, 0, length, t - 1, GHOST)]

    r = P["head"] / 2
    head = [circle(0, -r, r, GHOST, GHOST_D, 3.5), ellipse(r * 0.45, -r * 1.05, r * 0.13, r * 0.2, TEAL_D, role="detail"),
            path(f"M {-r*0.55} {-r*1.5} A {r*0.7} {r*0.7} 0 0 1 {r*0.1} {-r*1.8}", [(-r * 0.6, -r * 1.85), (r * 0.1, -r * 1.5)],
                 "none", "#ffffff", 3, role="detail")]
    torso = [cloak(P, TEAL_L, TEAL_D)] + ghost_limb(P["torso"], P["torso_t"]) + [
        line(-5, 8, 5, P["torso"] * 0.6, 5, TEAL, role="detail")]
    la = ghost_limb(P["la"], P["la_t"]) + [circle(0, P["la"], 8, GHOST, GHOST_D, 3)]
    ll = ghost_limb(P["ll"], P["ll_t"]) + [line(0, P["ll"], 12, P["ll"] + 2, 12, GHOST_D), line(0, P["ll"], 12, P["ll"] + 2, 7, GHOST)]
    write_rig("decoy", P, head=head, torso=torso, ua=ghost_limb(P["ua"], P["ua_t"]), la=la,
              ul=ghost_limb(P["ul"], P["ul_t"]), ll=ll)


def fairy_archer():
    P = FAIRY
    r, t, L = P["head"] / 2, P["torso_t"], P["torso"]
    head = [circle(0, -r, r * 1.6, TEAL_L, role="glow", opacity=0.35)] + head_base(P) + [
        path(f"M {-r*1.0} {-r*1.2} Q {-r*0.2} {-r*2.6} {r*1.0} {-r*1.3} Q {r*0.1} {-r*1.7} {-r*1.0} {-r*1.2} Z",
             [(-r * 1.0, -r * 2.6), (r * 1.0, -r * 1.2)], "#9fe870", "#3d7a14", 2),
        circle(r * 1.05, -r * 1.35, 3, "#fff6a8", role="glow")]
    dress = path(f"M {-t*0.6} 2 L {t*0.6} 2 L {t*1.6} {L+6} Q 0 {L+10} {-t*1.7} {L+6} Z",
                 [(-t * 1.7, 2), (t * 1.6, L + 10)], TEAL, TEAL_D, 2.5)
    torso = torso_base(P) + [dress, line(-t * 0.9, L * 0.55, t * 0.9, L * 0.55, 3, TEAL_L)]
    wings = [ellipse(-14, -10, 16, 26, "#bff7ff", TEAL, 2.5, rot=-35, opacity=0.8),
             ellipse(-10, 14, 10, 15, "#bff7ff", TEAL, 2.5, rot=-120, opacity=0.8),
             line(-6, -4, -22, -26, 1.5, TEAL_L, role="detail")]
    write_rig("fairy_archer", P, head=head, torso=torso, extra={"wings": wings})


def attachables():
    # Held things point along +x from the grip (the pivot), like the projectiles they fire.
    bow_curve = "M 0 -62 Q 34 -40 8 0 Q 34 40 0 62"
    bow = [path(bow_curve, [(0, -62), (30, 62)], "none", WOOD_D, 9), path(bow_curve, [(0, -62), (30, 62)], "none", WOOD, 5),
           rect(2, -9, 10, 18, 3, LEATHER, LEATHER_D, 2)]
    write_part("attach", "bow", bow + [line(0, -62, 0, 62, 1.8, "#f4efe6")], frozen=False)
    write_part("attach", "bow_string_pulled", bow + [path("M 0 -62 L -34 0 L 0 62", [(-34, -62), (0, 62)], "none", "#f4efe6", 1.8)],
               frozen=False)
    spear = [line(-70, 0, 82, 0, 6, WOOD_D), line(-70, 0, 82, 0, 3, WOOD),
             poly([(80, -8), (104, 0), (80, 8), (84, 0)], STEEL, STEEL_D, 2.5),
             line(72, -5, 72, 5, 4, "#c0392b")]
    write_part("attach", "spear", spear, frozen=False)
    sword = [poly([(10, -5), (92, -5), (104, 0), (92, 5), (10, 5)], "#d9dde3", STEEL_D, 3),
             line(14, 0, 88, 0, 1.5, STEEL_D, role="detail"),
             rect(5, -15, 7, 30, 2, GOLD, GOLD_D, 2.5), line(-14, 0, 5, 0, 7, LEATHER), circle(-16, 0, 5, GOLD, GOLD_D, 2)]
    write_part("attach", "sword", sword, frozen=False)


def main():
    mage()
    enemy_mage()
    archer()
    spearman()
    for n in (1, 2, 3):
        ork(n)
    swordsman()
    bombman()
    golem(False)
    golem(True)
    dummy()
    decoy()
    fairy_archer()
    attachables()
    print("figures written to", OUT)


if __name__ == "__main__":
    sys.exit(main())
