import os, math
ROOT = os.environ.get('QM_ART_DIR', '/work/main/content/art')
INK = '#1b1b24'
WRITTEN = []

def n(v):
    s = f"{v:.1f}"
    if s.endswith('.0'): s = s[:-2]
    if s == '-0': s = '0'
    return s

def pts(seq):
    return ' '.join(f"{n(x)},{n(y)}" for x, y in seq)

def poly_d(seq, close=True):
    d = 'M' + ' L'.join(f"{n(x)},{n(y)}" for x, y in seq)
    return d + (' Z' if close else '')

def write(name, w, h, body, pivot=None, border=None, comment=None, defs='', resolution=None):
    attrs = f'xmlns="http://www.w3.org/2000/svg" width="{n(w)}" height="{n(h)}" viewBox="0 0 {n(w)} {n(h)}"'
    if pivot: attrs += f' data-pivot="{pivot}"'
    if border: attrs += f' data-border="{border}"'
    if resolution: attrs = f'data-resolution="{resolution}" ' + attrs
    out = f'<svg {attrs}>\n'
    if comment: out += f'  <!-- {comment} -->\n'
    if defs: out += f'  <defs>\n{defs}  </defs>\n'
    out += body
    out += '</svg>\n'
    path = os.path.join(ROOT, name + '.svg')
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'w') as fh:
        fh.write(out)
    WRITTEN.append(name)

def lin(id, stops, x1=0, y1=0, x2=0, y2=1):
    s = f'    <linearGradient id="{id}" x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}">\n'
    for off, col, *op in stops:
        o = f' stop-opacity="{op[0]}"' if op else ''
        s += f'      <stop offset="{off}" stop-color="{col}"{o}/>\n'
    return s + '    </linearGradient>\n'

def rad(id, stops, cx=0.5, cy=0.5, r=0.5, fx=None, fy=None):
    f = ''
    if fx is not None: f = f' fx="{fx}" fy="{fy}"'
    s = f'    <radialGradient id="{id}" cx="{cx}" cy="{cy}" r="{r}"{f}>\n'
    for off, col, *op in stops:
        o = f' stop-opacity="{op[0]}"' if op else ''
        s += f'      <stop offset="{off}" stop-color="{col}"{o}/>\n'
    return s + '    </radialGradient>\n'

def blur(id, sd):
    return f'    <filter id="{id}" x="-50%" y="-50%" width="200%" height="200%"><feGaussianBlur stdDeviation="{sd}"/></filter>\n'

def P(d, fill='none', stroke=None, sw=None, extra=''):
    s = f'  <path d="{d}" fill="{fill}"'
    if stroke:
        s += f' stroke="{stroke}" stroke-width="{n(sw)}" stroke-linejoin="round" stroke-linecap="round"'
    return s + (f' {extra}' if extra else '') + '/>\n'

def C(cx, cy, r, fill='none', stroke=None, sw=None, extra=''):
    s = f'  <circle cx="{n(cx)}" cy="{n(cy)}" r="{n(r)}" fill="{fill}"'
    if stroke:
        s += f' stroke="{stroke}" stroke-width="{n(sw)}"'
    return s + (f' {extra}' if extra else '') + '/>\n'

def E(cx, cy, rx, ry, fill='none', stroke=None, sw=None, extra=''):
    s = f'  <ellipse cx="{n(cx)}" cy="{n(cy)}" rx="{n(rx)}" ry="{n(ry)}" fill="{fill}"'
    if stroke:
        s += f' stroke="{stroke}" stroke-width="{n(sw)}"'
    return s + (f' {extra}' if extra else '') + '/>\n'

def R(x, y, w, h, rx=0, fill='none', stroke=None, sw=None, extra=''):
    s = f'  <rect x="{n(x)}" y="{n(y)}" width="{n(w)}" height="{n(h)}" rx="{n(rx)}" fill="{fill}"'
    if stroke:
        s += f' stroke="{stroke}" stroke-width="{n(sw)}" stroke-linejoin="round"'
    return s + (f' {extra}' if extra else '') + '/>\n'

def G(inner, transform=None, extra=''):
    t = f' transform="{transform}"' if transform else ''
    e = f' {extra}' if extra else ''
    return f'  <g{t}{e}>\n' + ''.join('  ' + l + '\n' for l in inner.rstrip('\n').split('\n')) + '  </g>\n'

# --- shape paths centred at (cx, cy) ---
def star_pts(cx, cy, ro, ri, k, rot=-90):
    out = []
    for i in range(2 * k):
        a = math.radians(rot + i * 180 / k)
        r = ro if i % 2 == 0 else ri
        out.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return out

def star_d(cx, cy, ro, ri, k, rot=-90):
    return poly_d(star_pts(cx, cy, ro, ri, k, rot))

def hex_pts(cx, cy, r, rot=-90):
    return [(cx + r * math.cos(math.radians(rot + 60 * i)), cy + r * math.sin(math.radians(rot + 60 * i))) for i in range(6)]

def diamond4_d(cx, cy, r, waist=0.28):
    # four-point star with concave sides
    w = r * waist
    return (f"M{n(cx)},{n(cy-r)} Q{n(cx+w)},{n(cy-w)} {n(cx+r)},{n(cy)} Q{n(cx+w)},{n(cy+w)} {n(cx)},{n(cy+r)} "
            f"Q{n(cx-w)},{n(cy+w)} {n(cx-r)},{n(cy)} Q{n(cx-w)},{n(cy-w)} {n(cx)},{n(cy-r)} Z")

def flame_d(cx, cy, r):
    # flame pointing up, body round at the bottom, three tongues
    return (f"M{n(cx)},{n(cy+r)} "
            f"C{n(cx-r*0.95)},{n(cy+r)} {n(cx-r*1.05)},{n(cy+r*0.05)} {n(cx-r*0.6)},{n(cy-r*0.45)} "
            f"C{n(cx-r*0.55)},{n(cy-r*0.1)} {n(cx-r*0.35)},{n(cy)} {n(cx-r*0.3)},{n(cy-r*0.05)} "
            f"C{n(cx-r*0.45)},{n(cy-r*0.7)} {n(cx-r*0.05)},{n(cy-r*1.05)} {n(cx+r*0.05)},{n(cy-r*1.6)} "
            f"C{n(cx+r*0.2)},{n(cy-r*1.0)} {n(cx+r*0.5)},{n(cy-r*0.75)} {n(cx+r*0.45)},{n(cy-r*0.3)} "
            f"C{n(cx+r*0.6)},{n(cy-r*0.45)} {n(cx+r*0.7)},{n(cy-r*0.6)} {n(cx+r*0.72)},{n(cy-r*0.8)} "
            f"C{n(cx+r*1.1)},{n(cy-r*0.3)} {n(cx+r*1.05)},{n(cy+r)} {n(cx)},{n(cy+r)} Z")

def drop_d(cx, cy, r):
    # water drop pointing up; round part centred at (cx, cy)
    return (f"M{n(cx)},{n(cy-r*1.7)} C{n(cx+r*0.35)},{n(cy-r*1.1)} {n(cx+r)},{n(cy-r*0.6)} {n(cx+r)},{n(cy)} "
            f"A{n(r)},{n(r)} 0 0 1 {n(cx-r)},{n(cy)} C{n(cx-r)},{n(cy-r*0.6)} {n(cx-r*0.35)},{n(cy-r*1.1)} {n(cx)},{n(cy-r*1.7)} Z")

def heart_d(cx, cy, r):
    return (f"M{n(cx)},{n(cy+r*0.95)} C{n(cx-r*0.35)},{n(cy+r*0.65)} {n(cx-r*1.05)},{n(cy+r*0.2)} {n(cx-r*1.05)},{n(cy-r*0.3)} "
            f"C{n(cx-r*1.05)},{n(cy-r*0.85)} {n(cx-r*0.35)},{n(cy-r*1.05)} {n(cx)},{n(cy-r*0.5)} "
            f"C{n(cx+r*0.35)},{n(cy-r*1.05)} {n(cx+r*1.05)},{n(cy-r*0.85)} {n(cx+r*1.05)},{n(cy-r*0.3)} "
            f"C{n(cx+r*1.05)},{n(cy+r*0.2)} {n(cx+r*0.35)},{n(cy+r*0.65)} {n(cx)},{n(cy+r*0.95)} Z")

def bolt_d(cx, cy, s):
    # lightning bolt pointing down-left, height ~2s
    p = [(0.25, -1.0), (-0.45, 0.1), (-0.05, 0.1), (-0.3, 1.0), (0.5, -0.2), (0.08, -0.2), (0.4, -1.0)]
    return poly_d([(cx + x * s, cy + y * s) for x, y in p])

def blob_d(cx, cy, r, lumps=7, amp=0.12, phase=0.0):
    k = 48
    pts_ = []
    for i in range(k):
        a = 2 * math.pi * i / k
        rr = r * (1 + amp * math.sin(lumps * a + phase) + amp * 0.5 * math.sin(3 * a + 1.3 + phase))
        pts_.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    return smooth_closed(pts_)

def smooth_closed(p):
    # Catmull-Rom through points, closed, as cubic beziers
    m = len(p)
    d = f"M{n(p[0][0])},{n(p[0][1])}"
    for i in range(m):
        p0, p1, p2, p3 = p[i - 1], p[i], p[(i + 1) % m], p[(i + 2) % m]
        c1 = (p1[0] + (p2[0] - p0[0]) / 6, p1[1] + (p2[1] - p0[1]) / 6)
        c2 = (p2[0] - (p3[0] - p1[0]) / 6, p2[1] - (p3[1] - p1[1]) / 6)
        d += f" C{n(c1[0])},{n(c1[1])} {n(c2[0])},{n(c2[1])} {n(p2[0])},{n(p2[1])}"
    return d + ' Z'

def smooth_open(p):
    m = len(p)
    d = f"M{n(p[0][0])},{n(p[0][1])}"
    for i in range(m - 1):
        p0 = p[i - 1] if i > 0 else p[i]
        p1, p2 = p[i], p[i + 1]
        p3 = p[i + 2] if i + 2 < m else p[i + 1]
        c1 = (p1[0] + (p2[0] - p0[0]) / 6, p1[1] + (p2[1] - p0[1]) / 6)
        c2 = (p2[0] - (p3[0] - p1[0]) / 6, p2[1] - (p3[1] - p1[1]) / 6)
        d += f" C{n(c1[0])},{n(c1[1])} {n(c2[0])},{n(c2[1])} {n(p2[0])},{n(p2[1])}"
    return d

KINDS = {
    'physical':    dict(base='#b8c0cc', light='#eef2f7', dark='#6c7684', hot='#ffffff'),
    'explosive':   dict(base='#ff8a1f', light='#ffd08a', dark='#a34c00', hot='#fff3d6'),
    'ice':         dict(base='#8fe9ff', light='#e8fbff', dark='#3b9cc4', hot='#ffffff'),
    'fire':        dict(base='#ff4a1a', light='#ffb13b', dark='#9c2200', hot='#fff1b8'),
    'poison':      dict(base='#7cd13a', light='#d4f59a', dark='#3d7a14', hot='#f2ffd9'),
    'electricity': dict(base='#ffe94a', light='#fffbd0', dark='#8a6d00', hot='#ffffff'),
    'critical':    dict(base='#ff3df2', light='#ffc2fb', dark='#8f0a87', hot='#fff0fe'),
    'blackhole':   dict(base='#5b2bd9', light='#a98bff', dark='#2a0f73', hot='#0d0618'),
    'lifedrain':   dict(base='#d8163c', light='#ff8aa0', dark='#7a0a20', hot='#ffe0e6'),
}

def mix(c1, c2, t):
    a = [int(c1[i:i+2], 16) for i in (1, 3, 5)]
    b = [int(c2[i:i+2], 16) for i in (1, 3, 5)]
    return '#' + ''.join(f"{round(a[i] + (b[i] - a[i]) * t):02x}" for i in range(3))
