from common import *
from balls import emblem, glow

def ring_of(cnt, cx, cy, r, rot0=-90):
    for i in range(cnt):
        a = math.radians(rot0 + i * 360 / cnt)
        yield i, a, cx + r * math.cos(a), cy + r * math.sin(a)

def impact(kind):
    k = KINDS[kind]
    W = 180; c = 90
    defs, b = glow(c, c, 88, k['base'] if kind != 'blackhole' else '#7b4dff', 'g', 0.6)
    defs += rad('h', [(0, k['hot'] if kind != 'blackhole' else '#ffffff'), (1, k['base'])], fx=0.4, fy=0.4)
    if kind == 'physical':
        b += C(c, c, 46, fill='none', stroke=k['light'], sw=6, extra='opacity="0.7"')
        for i, a, x, y in ring_of(6, c, c, 62, -60):
            b += C(x, y, 9 if i % 2 else 6.5, fill=k['base'], stroke=k['dark'], sw=3)
        b += C(c, c, 30, fill='url(#h)', stroke=k['dark'], sw=3)
    elif kind == 'explosive':
        b += P(star_d(c, c, 80, 42, 8, rot=-90 + 22.5), fill=k['base'], stroke=k['dark'], sw=3, extra='opacity="0.8"')
        b += P(star_d(c, c, 56, 30, 8), fill=k['light'], stroke=k['dark'], sw=2.5)
        b += C(c, c, 22, fill=k['hot'])
        for i, a, x, y in ring_of(5, c, c, 76, -54):
            b += P(star_d(x, y, 9, 4, 8), fill=k['light'], stroke=k['dark'], sw=2)
    elif kind == 'ice':
        for i, a, x, y in ring_of(6, c, c, 58, -90):
            tip = (c + 84 * math.cos(a), c + 84 * math.sin(a))
            pa = (x + 10 * math.cos(a + 1.57), y + 10 * math.sin(a + 1.57))
            pb = (x + 10 * math.cos(a - 1.57), y + 10 * math.sin(a - 1.57))
            base_ = (c + 30 * math.cos(a), c + 30 * math.sin(a))
            b += P(poly_d([base_, pa, tip, pb]), fill=k['light'], stroke=k['dark'], sw=3)
            b += P(poly_d([base_, pa, tip]), fill='#ffffff', extra='opacity="0.7"')
        hp = hex_pts(c, c, 36)
        b += P(poly_d(hp), fill='url(#h)', stroke=k['dark'], sw=3)
        for p in hp:
            b += P(f"M{n(c)},{n(c)} L{n(p[0])},{n(p[1])}", stroke=k['dark'], sw=1.5, extra='opacity="0.5"')
        b += P(poly_d(hex_pts(c, c, 14)), fill='#ffffff')
    elif kind == 'fire':
        for i, a, x, y in ring_of(6, c, c, 36, -90):
            deg = math.degrees(a) + 90
            fl = P(flame_d(c, c - 34, 18), fill=k['base'], stroke=k['dark'], sw=3)
            fl += P(flame_d(c, c - 30, 9), fill=k['light'])
            b += G(fl, transform=f"rotate({n(deg)} {c} {c})")
        b += C(c, c, 34, fill=k['light'], stroke=k['dark'], sw=3)
        b += P(flame_d(c, c + 8, 18), fill=k['hot'])
    elif kind == 'poison':
        b += P(blob_d(c, c, 46, lumps=7, amp=0.14), fill=k['base'], stroke=k['dark'], sw=3)
        b += P(blob_d(c - 4, c - 4, 26, lumps=5, amp=0.1, phase=1), fill=k['light'])
        for i, a, x, y in ring_of(5, c, c, 70, -70):
            r = [11, 7, 9, 6, 10][i]
            b += C(x, y, r, fill=k['light'], stroke=k['dark'], sw=2.5)
            b += C(x - r * 0.35, y - r * 0.35, r * 0.3, fill='#ffffff', extra='opacity="0.8"')
    elif kind == 'electricity':
        for i, a, x, y in ring_of(6, c, c, 0, -75):
            ca, sa = math.cos(a), math.sin(a)
            px, py = -sa, ca
            seg = [(22, 0), (40, 9), (50, -7), (66, 6), (84, -2)]
            pts_ = [(c + d * ca + o * px, c + d * sa + o * py) for d, o in seg]
            dd = poly_d(pts_, close=False)
            b += P(dd, stroke=k['dark'], sw=8) + P(dd, stroke=k['base'], sw=4.5) + P(dd, stroke='#ffffff', sw=1.5)
        b += C(c, c, 28, fill='url(#h)', stroke=k['dark'], sw=3)
        b += P(bolt_d(c, c, 20), fill='#ffffff', stroke=k['dark'], sw=2.5)
    elif kind == 'critical':
        b += P(diamond4_d(c, c, 86, 0.2), fill=k['base'], stroke=k['dark'], sw=3, extra='opacity="0.85"')
        for i, a, x, y in ring_of(4, c, c, 56, -45):
            b += P(diamond4_d(x, y, 16, 0.3), fill=k['light'], stroke=k['dark'], sw=2.5)
        b += P(diamond4_d(c, c, 46, 0.28), fill='url(#h)', stroke=k['dark'], sw=3)
        b += P(diamond4_d(c, c, 18, 0.3), fill='#ffffff')
    elif kind == 'blackhole':
        for i, a, x, y in ring_of(5, c, c, 52, -90):
            deg = math.degrees(a)
            arc = f"M{n(x)},{n(y)} A52,52 0 0 1 {n(c + 52*math.cos(a+0.9))},{n(c + 52*math.sin(a+0.9))}"
            b += P(arc, stroke=k['light'], sw=5, extra='opacity="0.8"')
        for i, a, x, y in ring_of(4, c, c, 74, -45):
            b += C(x, y, 7, fill=k['hot'], stroke=k['light'], sw=2.5)
        b += C(c, c, 40, fill='none', stroke=k['base'], sw=9)
        b += C(c, c, 40, fill='none', stroke=k['light'], sw=3)
        b += C(c, c, 33, fill=k['hot'])
    elif kind == 'lifedrain':
        for i, a, x, y in ring_of(5, c, c, 62, -90):
            deg = math.degrees(a) + 90
            b += G(P(drop_d(c, c - 60, 9), fill=k['base'], stroke=k['dark'], sw=2.5) + E(c - 3, c - 62, 2.5, 3.5, fill='#ffffff', extra='opacity="0.7"'), transform=f"rotate({n(deg)} {c} {c})")
        b += P(heart_d(c, c + 2, 34), fill='url(#h)', stroke=k['dark'], sw=3)
    return W, W, defs, b

def ice_block():
    w, h = 140, 290
    defs = lin('ib', [(0, '#e8fbff', 0.75), (0.5, '#bfefff', 0.5), (1, '#8fe9ff', 0.65)], x1=0, y1=0, x2=1, y2=1)
    out = [(14, 22), (40, 6), (104, 4), (128, 20), (134, 140), (130, 272), (110, 286), (28, 286), (8, 270), (6, 130)]
    b = P(poly_d(out), fill='url(#ib)', stroke='#3b9cc4', sw=4)
    b += P(poly_d([(14, 22), (40, 6), (104, 4), (128, 20), (96, 30), (34, 32)]), fill='#ffffff', extra='opacity="0.55"')
    b += P(poly_d([(134, 140), (130, 272), (110, 286), (104, 150)]), fill='#3b9cc4', extra='opacity="0.25"')
    for d in ("M26,60 L58,34", "M22,96 L84,40", "M100,250 L122,226", "M96,272 L126,240"):
        b += P(d, stroke='#ffffff', sw=4, extra='opacity="0.7"')
    for d in ("M34,32 L20,130 L40,200 L28,286", "M96,30 L104,150 L92,210 L110,286", "M20,130 L104,150", "M40,200 L92,210"):
        b += P(d, stroke='#3b9cc4', sw=2, extra='opacity="0.45"')
    b += P(poly_d(hex_pts(62, 110, 14)), fill='none', stroke='#ffffff', sw=2.5, extra='opacity="0.6"')
    b += P(diamond4_d(108, 56, 9), fill='#ffffff')
    b += P(diamond4_d(30, 232, 6), fill='#ffffff', extra='opacity="0.8"')
    return w, h, defs, b

def flame_fx(name, base, light, dark, hot):
    w, h = 72, 104
    defs = rad('g', [(0, base, 0.55), (1, base, 0)], cy=0.65)
    b = E(36, 70, 34, 32, fill='url(#g)')
    b += P(flame_d(22, 76, 12), fill=base, stroke=dark, sw=3, extra='transform="rotate(-14 22 76)"')
    b += P(flame_d(50, 78, 11), fill=base, stroke=dark, sw=3, extra='transform="rotate(12 50 78)"')
    b += P(flame_d(36, 70, 22), fill=base, stroke=dark, sw=3)
    b += P(flame_d(36, 78, 14), fill=light)
    b += P(flame_d(36, 86, 6.5), fill=hot)
    return w, h, defs, b

def lightning_segment():
    w, h = 200, 48
    cy = 24
    zz = [(0, cy), (22, cy - 12), (40, cy + 4), (62, cy - 14), (84, cy + 10), (104, cy - 6), (126, cy + 14), (148, cy - 8), (170, cy + 8), (186, cy - 4), (200, cy)]
    d = poly_d(zz, close=False)
    defs = ''
    b = P(d, stroke='#ffe94a', sw=16, extra='opacity="0.25"')
    b += P(d, stroke='#ffe94a', sw=9, extra='opacity="0.6"')
    b += P(d, stroke='#fff7b0', sw=5)
    b += P(d, stroke='#ffffff', sw=2.5)
    br = poly_d([(84, cy + 10), (94, cy + 20), (92, cy + 23)], close=False)
    b += P(br, stroke='#ffe94a', sw=4) + P(br, stroke='#ffffff', sw=1.5)
    br = poly_d([(62, cy - 14), (70, cy - 20), (76, cy - 21)], close=False)
    b += P(br, stroke='#ffe94a', sw=4) + P(br, stroke='#ffffff', sw=1.5)
    return w, h, defs, b

def black_hole():
    W = 320; c = 160
    defs = rad('g', [(0, '#5b2bd9', 0.0), (0.25, '#5b2bd9', 0.75), (0.55, '#5b2bd9', 0.35), (1, '#5b2bd9', 0)])
    b = C(c, c, 158, fill='url(#g)')
    def arm(th0, R0=150, T=3.4, k=0.36, wmax=22):
        left, right = [], []
        steps = 26
        for j in range(steps + 1):
            t = T * j / steps
            r = R0 * math.exp(-k * t)
            th = th0 + t
            w = wmax * math.sin(math.pi * min(1, (j + 0.5) / steps)) * (0.4 + 0.6 * j / steps)
            x, y = c + r * math.cos(th), c + r * math.sin(th)
            nx, ny = math.cos(th), math.sin(th)
            left.append((x + nx * w / 2, y + ny * w / 2)); right.append((x - nx * w / 2, y - ny * w / 2))
        return smooth_closed(left + right[::-1])
    for i in range(5):
        th0 = math.radians(i * 72)
        b += P(arm(th0, wmax=26), fill='#2a0f73', extra='opacity="0.7"')
        b += P(arm(th0, wmax=12), fill='#a98bff')
        b += P(arm(th0 + 0.25, R0=120, wmax=5), fill='#e0d4ff', extra='opacity="0.7"')
    b += C(c, c, 52, fill='none', stroke='#a98bff', sw=6)
    b += C(c, c, 52, fill='none', stroke='#ffffff', sw=2, extra='opacity="0.8"')
    b += C(c, c, 46, fill='#0d0618')
    for i, a, x, y in ring_of(6, c, c, 104, -20):
        b += C(x, y, 4, fill='#e0d4ff')
    return W, W, defs, b

def simple(name):
    defs = ''
    if name == 'charge_line':
        w, h = 128, 16
        defs = lin('l', [(0, '#ffffff', 0), (0.2, '#ffffff', 0.9), (0.8, '#ffffff', 0.9), (1, '#ffffff', 0)], x2=1, y2=0)
        b = R(0, 2, 128, 12, 6, fill='url(#l)', extra='opacity="0.45"') + R(0, 5.5, 128, 5, 2.5, fill='url(#l)')
        return w, h, '0 0.5', defs, b, 'white glowing line for the charge effect (tinted by the ball colour); pivot at the left end'
    if name == 'charge_burst':
        W = 220; c = 110
        defs = rad('g', [(0, '#ffffff', 0), (0.6, '#ffffff', 0.0), (0.78, '#ffffff', 0.85), (0.9, '#ffffff', 0.3), (1, '#ffffff', 0)])
        b = C(c, c, 108, fill='url(#g)')
        for i, a, x, y in ring_of(12, c, c, 0):
            x1, y1 = c + 40 * math.cos(a), c + 40 * math.sin(a)
            x2, y2 = c + (100 if i % 2 == 0 else 76) * math.cos(a), c + (100 if i % 2 == 0 else 76) * math.sin(a)
            b += P(f"M{n(x1)},{n(y1)} L{n(x2)},{n(y2)}", stroke='#ffffff', sw=6 if i % 2 == 0 else 4)
        b += P(diamond4_d(c, c, 30), fill='#ffffff')
        return W, W, None, defs, b, 'white charge-complete burst (tinted by the ball colour)'
    if name == 'headshot':
        W = 150; c = 75
        b = P(star_d(c, c + 3, 72, 50, 14), fill='#1b1b24', extra='opacity="0.25"')
        b += P(star_d(c, c, 72, 50, 14), fill='#ffc83d', stroke=INK, sw=4)
        b += P(star_d(c, c, 58, 44, 14), fill='#ffe27a')
        b += C(c, c, 38, fill='#e0303a', stroke=INK, sw=4)
        b += C(c, c, 24, fill='none', stroke='#ffffff', sw=5)
        b += P(f"M{n(c)},{n(c-34)} L{n(c)},{n(c-12)} M{n(c)},{n(c+12)} L{n(c)},{n(c+34)} M{n(c-34)},{n(c)} L{n(c-12)},{n(c)} M{n(c+12)},{n(c)} L{n(c+34)},{n(c)}", stroke='#ffffff', sw=5)
        b += C(c, c, 5, fill='#ffffff')
        return W, W, None, defs, b, 'headshot star-burst badge with a target'
    if name == 'heal_particle':
        W = 40; c = 20
        defs = rad('g', [(0, '#7cd13a', 0.6), (1, '#7cd13a', 0)])
        b = C(c, c, 20, fill='url(#g)')
        pl = f"M{n(c-4.5)},{n(c-14)} H{n(c+4.5)} V{n(c-4.5)} H{n(c+14)} V{n(c+4.5)} H{n(c+4.5)} V{n(c+14)} H{n(c-4.5)} V{n(c+4.5)} H{n(c-14)} V{n(c-4.5)} H{n(c-4.5)} Z"
        b += P(pl, fill='#9be35a', stroke='#3d7a14', sw=3)
        b += P(f"M{n(c-2)},{n(c-11)} V{n(c-5)}", stroke='#ffffff', sw=2.5, extra='opacity="0.8"')
        return W, W, None, defs, b, 'health particle: a green plus'
    if name in ('mana_particle', 'steal_particle'):
        W = 36; c = 18
        col, lt, dk = ('#3b8cff', '#bfe0ff', '#1c418a') if name == 'mana_particle' else ('#d8163c', '#ff8aa0', '#7a0a20')
        defs = rad('g', [(0, col, 0.7), (1, col, 0)])
        b = C(c, c, 18, fill='url(#g)')
        if name == 'mana_particle':
            b += P(diamond4_d(c, c, 12, 0.42), fill=lt, stroke=dk, sw=2.5)
        else:
            b += P(drop_d(c, c + 3, 7), fill=col, stroke=dk, sw=2.5)
            b += C(c - 2.5, c + 1, 2, fill='#ffffff', extra='opacity="0.7"')
        return W, W, None, defs, b, ('mana particle: blue spark' if name == 'mana_particle' else 'health-steal particle: red drop')
    if name == 'teleport':
        w, h = 160, 300
        defs = lin('b', [(0, '#7fe0e0', 0), (0.5, '#7fe0e0', 0.75), (1, '#7fe0e0', 0)], x2=1, y2=0)
        defs += lin('v', [(0, '#ffffff', 0), (0.3, '#ffffff', 0.9), (1, '#ffffff', 0.6)])
        b = R(30, 0, 100, 300, 50, fill='url(#b)')
        b += R(66, 10, 28, 280, 14, fill='url(#v)', extra='opacity="0.8"')
        for y, rx in ((270, 64), (200, 54), (130, 46), (60, 38)):
            b += E(80, y, rx, rx * 0.24, fill='none', stroke='#1fa3a8', sw=7, extra='opacity="0.6"')
            b += E(80, y, rx, rx * 0.24, fill='none', stroke='#e6ffff', sw=2.5)
        for (x, y, s) in ((34, 110, 9), (128, 160, 7), (50, 30, 6), (118, 60, 8), (40, 220, 6)):
            b += P(diamond4_d(x, y, s), fill='#ffffff')
        return w, h, '0.5 0.9', defs, b, 'teleport column of light; pivot at the feet'
    if name == 'vampire_glow':
        W = 140; c = 70
        defs = rad('g', [(0, '#ff8aa0', 0.8), (0.35, '#d8163c', 0.55), (1, '#d8163c', 0)])
        b = C(c, c, 70, fill='url(#g)')
        b += C(c, c, 34, fill='none', stroke='#ff8aa0', sw=3, extra='opacity="0.7" stroke-dasharray="10 8"')
        for i, a, x, y in ring_of(5, c, c, 48, -90):
            b += G(P(drop_d(c, c - 48, 6), fill='#d8163c', stroke='#7a0a20', sw=2), transform=f"rotate({n(math.degrees(a)+90+180)} {c} {c})")
        b += P(heart_d(c, c, 12), fill='#ffe0e6', extra='opacity="0.9"')
        return W, W, None, defs, b, 'vampire skill glow on the staff top'
    if name == 'meteor':
        w, h = 250, 110
        cx, cy = 196, 56
        defs = lin('t', [(0, '#ff4a1a', 0), (0.6, '#ff4a1a', 0.7), (1, '#ffb13b', 0.95)], x2=1, y2=0)
        defs += lin('t2', [(0, '#fff1b8', 0), (1, '#fff1b8', 0.9)], x2=1, y2=0)
        defs += rad('g', [(0, '#ffb13b', 0.7), (1, '#ff4a1a', 0)])
        b = C(cx, cy, 52, fill='url(#g)')
        tail = f"M{n(4)},{n(cy-6)} C{n(60)},{n(cy-30)} {n(140)},{n(cy-44)} {n(cx)},{n(cy-34)} L{n(cx)},{n(cy+34)} C{n(140)},{n(cy+44)} {n(60)},{n(cy+24)} {n(4)},{n(cy+8)} C{n(40)},{n(cy+8)} {n(70)},{n(cy+4)} {n(90)},{n(cy)} C{n(60)},{n(cy-2)} {n(30)},{n(cy-4)} {n(4)},{n(cy-6)} Z"
        b += P(tail, fill='url(#t)')
        b += P(f"M{n(60)},{n(cy)} C{n(110)},{n(cy-18)} {n(160)},{n(cy-20)} {n(cx)},{n(cy-16)} L{n(cx)},{n(cy+16)} C{n(160)},{n(cy+20)} {n(110)},{n(cy+14)} {n(60)},{n(cy)} Z", fill='url(#t2)')
        rock = [(cx - 26, cy - 8), (cx - 14, cy - 26), (cx + 10, cy - 28), (cx + 28, cy - 12), (cx + 28, cy + 12), (cx + 12, cy + 28), (cx - 12, cy + 26), (cx - 27, cy + 10)]
        b += P(poly_d(rock), fill='#5a4e44', stroke='#2a221c', sw=3.5)
        b += P(poly_d([(cx + 10, cy - 28), (cx + 28, cy - 12), (cx + 28, cy + 12), (cx + 4, cy - 2)]), fill='#ff8a1f', extra='opacity="0.85"')
        b += P(f"M{n(cx-8)},{n(cy+4)} l10,6 l4,10 M{n(cx+4)},{n(cy-2)} l8,-8", stroke='#ffb13b', sw=2.5)
        b += C(cx - 10, cy - 10, 4, fill='#3a322b')
        return w, h, f"{cx/w:.3f} {cy/h:.3f}", defs, b, 'meteor with its fire tail; flies right, pivot at the rock'
    if name == 'trajectory_dot':
        W = 20; c = 10
        defs = rad('g', [(0, '#ffffff', 1), (0.55, '#ffffff', 0.95), (1, '#ffffff', 0)])
        return W, W, None, defs, C(c, c, 10, fill='url(#g)'), 'white dot of the predicted path'
    if name == 'aim_line':
        w, h = 100, 8
        return w, h, '0 0.5', '', R(0, 1, 100, 6, 3, fill='#ffffff', extra='opacity="0.9"'), 'thin white aiming segment; pivot at the left end, stretch along x'
    if name == 'spark':
        W = 32; c = 16
        defs = rad('g', [(0, '#ffffff', 0.8), (1, '#ffffff', 0)])
        return W, W, None, defs, C(c, c, 16, fill='url(#g)') + P(diamond4_d(c, c, 15, 0.18), fill='#ffffff'), 'white four-ray spark (tinted at run time)'
    if name == 'smoke':
        W = 100; c = 50
        defs = rad('g', [(0, '#f2f2f2', 0.9), (0.7, '#d8d8dc', 0.7), (1, '#c8c8cc', 0)])
        b = ''
        for (x, y, r) in ((50, 56, 36), (32, 44, 24), (66, 40, 26), (48, 30, 22)):
            b += C(x, y, r, fill='url(#g)')
        return W, W, None, defs, b, 'soft smoke puff, light grey (tinted at run time)'
    if name == 'debris_chip':
        w, h = 20, 16
        b = P(poly_d([(2, 8), (7, 2), (16, 3), (18, 10), (11, 14), (4, 13)]), fill='#9a9aa8', stroke='#3a3a4d', sw=2)
        b += P(poly_d([(7, 2), (16, 3), (10, 7)]), fill='#d4d4dc')
        return w, h, None, '', b, 'small debris chip'
    if name in ('shield_bubble', 'reflect_bubble'):
        W = 340; c = 170
        if name == 'shield_bubble':
            col, lt, dk = '#1fa3a8', '#7fe0e0', '#12696e'
        else:
            col, lt, dk = '#ffc83d', '#fff0b3', '#b8860b'
        defs = rad('g', [(0, col, 0.05), (0.75, col, 0.2), (0.95, lt, 0.55), (1, lt, 0.1)])
        b = C(c, c, 166, fill='url(#g)')
        if name == 'shield_bubble':
            for i, a, x, y in ring_of(6, c, c, 96, -90):
                b += P(poly_d(hex_pts(x, y, 30)), fill='none', stroke=lt, sw=2.5, extra='opacity="0.35"')
            b += P(poly_d(hex_pts(c, c, 30)), fill='none', stroke=lt, sw=2.5, extra='opacity="0.35"')
        else:
            for i, a, x, y in ring_of(8, c, c, 138, -90):
                deg = math.degrees(a) + 90
                chev = f"M{n(c-14)},{n(c-132)} L{n(c)},{n(c-146)} L{n(c+14)},{n(c-132)}"
                b += P(chev, stroke=lt, sw=6, extra=f'transform="rotate({n(deg)} {c} {c})" opacity="0.8"')
        b += C(c, c, 160, fill='none', stroke=dk, sw=4, extra='opacity="0.6"')
        b += C(c, c, 160, fill='none', stroke=lt, sw=2.5)
        b += P(f"M{n(c-120)},{n(c-70)} A140,140 0 0 1 {n(c-40)},{n(c-134)}", stroke='#ffffff', sw=10, extra='opacity="0.6"')
        b += P(f"M{n(c+118)},{n(c+60)} A136,136 0 0 1 {n(c+80)},{n(c+108)}", stroke='#ffffff', sw=5, extra='opacity="0.35"')
        return W, W, None, defs, b, ('skill shield bubble that absorbs projectiles' if name == 'shield_bubble' else 'skill shield bubble that sends projectiles back')
    raise KeyError(name)

def coin():
    W = 52; c = 26
    b = C(c, c + 2, 22, fill='#b8860b', stroke='#6e4f06', sw=3.5)
    b += C(c, c, 22, fill='#ffc83d', stroke='#6e4f06', sw=3.5)
    b += C(c, c, 15, fill='none', stroke='#b8860b', sw=2.5)
    b += P(diamond4_d(c, c, 10, 0.35), fill='#fff0b3', stroke='#b8860b', sw=1.5)
    b += P(f"M{n(c-15)},{n(c-8)} A17,17 0 0 1 {n(c-4)},{n(c-17)}", stroke='#ffffff', sw=3, extra='opacity="0.8"')
    return W, W + 2, b

def coin_stack():
    w, h = 92, 80
    b = ''
    def flat(x, y):
        s = E(x, y + 5, 20, 7, fill='#b8860b', stroke='#6e4f06', sw=3)
        s += R(x - 20, y, 40, 5, 0, fill='#b8860b')
        s += E(x, y, 20, 7, fill='#ffc83d', stroke='#6e4f06', sw=3)
        s += E(x, y, 12, 4, fill='none', stroke='#b8860b', sw=1.5)
        return s
    for i in range(3):
        b += flat(28, 66 - i * 9)
    for i in range(5):
        b += flat(58, 66 - i * 9)
    b += P(f"M{n(44)},{n(26)} A20,7 0 0 1 {n(58)},{n(23)}", stroke='#ffffff', sw=2, extra='opacity="0.8"')
    # one standing coin in front
    b += C(70, 58, 16, fill='#ffc83d', stroke='#6e4f06', sw=3)
    b += P(diamond4_d(70, 58, 7, 0.35), fill='#fff0b3', stroke='#b8860b', sw=1.5)
    return w, h, b

def make():
    for kind in KINDS:
        w, h, d, b = impact(kind)
        write(f'effects/impact_{kind}', w, h, b, defs=d, comment=f'{kind} impact: the kind motif with radiating pieces')
    w, h, d, b = ice_block(); write('effects/ice_block', w, h, b, defs=d, comment='translucent ice block a frozen figure stands in (about 2.9 tall)')
    w, h, d, b = flame_fx('burn', '#ff4a1a', '#ffb13b', '#9c2200', '#fff1b8'); write('effects/burn_flame', w, h, b, defs=d, pivot='0.5 0.9', comment='burning flame on a body part; pivot at its base')
    w, h, d, b = flame_fx('poison', '#7cd13a', '#d4f59a', '#3d7a14', '#f2ffd9'); write('effects/poison_flame', w, h, b, defs=d, pivot='0.5 0.9', comment='poison flame on a body part; pivot at its base')
    w, h, d, b = lightning_segment(); write('effects/lightning_segment', w, h, b, defs=d, pivot='0 0.5', comment='bright bolt segment of a lightning ray; both ends at mid height, stretch along x')
    w, h, d, b = black_hole(); write('effects/black_hole', w, h, b, defs=d, comment='black-hole swirl')
    for name in ('charge_line', 'charge_burst', 'headshot', 'heal_particle', 'mana_particle', 'steal_particle', 'teleport',
                 'vampire_glow', 'meteor', 'trajectory_dot', 'aim_line', 'spark', 'smoke', 'debris_chip', 'shield_bubble', 'reflect_bubble'):
        w, h, piv, d, b, cm = simple(name)
        write(f'effects/{name}', w, h, b, defs=d, pivot=piv, comment=cm)
    w, h, b = coin(); write('items/coins/coin', w, h, b, comment='coin')
    w, h, b = coin_stack(); write('items/coins/coin_stack', w, h, b, comment='stack of coins')
