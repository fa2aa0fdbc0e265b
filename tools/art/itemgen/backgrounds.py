from common import *
import random, json, os

W, H, GROUND = 2400, 1000, 800

def ridge(rnd, base, amp, count, wl=(0.6, 1.4)):
    xs = [-100]
    while xs[-1] < W + 100:
        xs.append(xs[-1] + W / count * rnd.uniform(*wl))
    pts_ = [(x, base - amp * rnd.uniform(0.2, 1.0)) for x in xs]
    d = smooth_open(pts_)
    return d + f" L{n(xs[-1])},{H} L{-100},{H} Z", pts_

def clouds(rnd, col, op, n_=6, ymax=360):
    b = ''
    for i in range(n_):
        x = rnd.uniform(80, W - 80); y = rnd.uniform(70, ymax); s = rnd.uniform(0.7, 1.3)
        g = ''
        for (dx, dy, r) in ((0, 0, 46), (50, -18, 56), (104, 0, 44), (52, 14, 44)):
            g += C(x + dx * s, y + dy * s, r * s, fill=col)
        b += G(g, extra=f'opacity="{op}"')
    return b

def ground(top, band, edge, rnd, tuft=None, pebble=None):
    b = R(0, GROUND, W, H - GROUND, 0, fill=band)
    wav = [(x, GROUND - 6 + 6 * math.sin(x / 90.0)) for x in range(0, W + 60, 60)]
    b += P(smooth_open(wav) + f" L{W},{GROUND+24} L0,{GROUND+24} Z", fill=top)
    b += P(smooth_open(wav), stroke=edge, sw=4, extra='opacity="0.5"')
    for i in range(40):
        x = rnd.uniform(0, W); y = rnd.uniform(GROUND + 40, H - 20)
        if pebble:
            b += E(x, y, rnd.uniform(6, 16), rnd.uniform(3, 6), fill=pebble, extra='opacity="0.5"')
    if tuft:
        for i in range(28):
            x = rnd.uniform(0, W); y = GROUND + 2
            b += P(f"M{n(x-10)},{n(y+4)} L{n(x-4)},{n(y-14)} L{n(x)},{n(y+2)} L{n(x+5)},{n(y-18)} L{n(x+10)},{n(y+4)} Z", fill=tuft, extra='opacity="0.7"')
    return b

def tree(x, y, s, trunk, leaf, leaf2):
    b = R(x - 8 * s, y - 60 * s, 16 * s, 60 * s, 4 * s, fill=trunk)
    b += C(x, y - 90 * s, 44 * s, fill=leaf)
    b += C(x - 30 * s, y - 70 * s, 30 * s, fill=leaf)
    b += C(x + 30 * s, y - 72 * s, 32 * s, fill=leaf)
    b += C(x - 12 * s, y - 104 * s, 20 * s, fill=leaf2, extra='opacity="0.6"')
    return b

def pine(x, y, s, col, snow=None):
    b = R(x - 6 * s, y - 24 * s, 12 * s, 24 * s, 2, fill='#6a5a4c')
    for i, (w_, h_) in enumerate(((60, 60), (48, 56), (34, 50))):
        yy = y - 20 * s - i * 34 * s
        b += P(poly_d([(x - w_ * s, yy), (x, yy - h_ * s - 20 * s), (x + w_ * s, yy)]), fill=col)
        if snow:
            b += P(poly_d([(x - w_ * 0.45 * s, yy - h_ * 0.55 * s), (x, yy - h_ * s - 20 * s), (x + w_ * 0.45 * s, yy - h_ * 0.55 * s), (x, yy - h_ * 0.7 * s)]), fill=snow)
    return b

def sky(top, bottom, sid='sky'):
    d = lin(sid, [(0, top), (1, bottom)], x1=0, y1=0, x2=0, y2=1)
    return d, R(0, 0, W, GROUND + 20, 0, fill=f'url(#{sid})')

def bg_meadow():
    rnd = random.Random(1)
    d, b = sky('#8fd3f4', '#e6f7fc')
    d += rad('sun', [(0, '#fff6c8', 1), (0.4, '#ffe27a', 0.8), (1, '#ffe27a', 0)])
    b += C(1900, 200, 180, fill='url(#sun)') + C(1900, 200, 60, fill='#fff6c8')
    b += clouds(rnd, '#ffffff', 0.85, 7)
    far, _ = ridge(rnd, 640, 180, 5); b += P(far, fill='#bfe3b0')
    mid, pts_ = ridge(rnd, 730, 120, 7); b += P(mid, fill='#a1d48a')
    for i in range(9):
        x = rnd.uniform(100, W - 100)
        b += tree(x, 770 + rnd.uniform(-10, 10), rnd.uniform(0.6, 0.9), '#8a6a4a', '#7fc26a', '#c8eab0')
    near, _ = ridge(rnd, 800, 50, 9); b += P(near, fill='#8cc66a')
    b += ground('#7fbf5f', '#6aa84f', '#4f8a3a', rnd, tuft='#9ad47a', pebble='#5a9040')
    for i in range(16):
        x = rnd.uniform(0, W); y = rnd.uniform(830, 980)
        b += C(x, y, 5, fill=rnd.choice(['#ffffff', '#ffe27a', '#ff9aa0']), extra='opacity="0.8"')
    return d, b, '#bfe8f8', '#6aa84f'

def bg_desert():
    rnd = random.Random(2)
    d, b = sky('#ffc98a', '#fff1d6')
    d += rad('sun', [(0, '#fffbe8', 1), (0.35, '#ffe0a0', 0.8), (1, '#ffe0a0', 0)])
    b += C(600, 300, 260, fill='url(#sun)') + C(600, 300, 110, fill='#fff6dc')
    b += clouds(rnd, '#fff6e6', 0.5, 3, 240)
    # mesas far away
    b += P("M1400,640 L1460,500 L1700,500 L1750,640 Z M1780,640 L1820,560 L1960,560 L1990,640 Z", fill='#f0b98a', extra='opacity="0.8"')
    far, _ = ridge(rnd, 680, 110, 4); b += P(far, fill='#f6d29c')
    mid, _ = ridge(rnd, 750, 80, 5); b += P(mid, fill='#efc182')
    for x, s in ((300, 1.0), (1150, 0.8), (2050, 1.1)):
        y = 790
        cac = R(x - 14 * s, y - 140 * s, 28 * s, 140 * s, 14 * s, fill='#8fb06a')
        cac += P(f"M{n(x-14*s)},{n(y-70*s)} L{n(x-40*s)},{n(y-70*s)} L{n(x-40*s)},{n(y-110*s)}", stroke='#8fb06a', sw=18 * s)
        cac += P(f"M{n(x+14*s)},{n(y-90*s)} L{n(x+38*s)},{n(y-90*s)} L{n(x+38*s)},{n(y-124*s)}", stroke='#8fb06a', sw=18 * s)
        b += G(cac, extra='opacity="0.85"')
    near, _ = ridge(rnd, 800, 36, 6); b += P(near, fill='#e8b574')
    b += ground('#e6b16c', '#d9a05b', '#b37d3e', rnd, pebble='#b98449')
    for i in range(10):
        x = rnd.uniform(0, W); y = rnd.uniform(840, 980)
        b += P(f"M{n(x-50)},{n(y)} C{n(x-20)},{n(y-8)} {n(x+20)},{n(y-8)} {n(x+50)},{n(y)}", stroke='#f0c282', sw=4, extra='opacity="0.7"')
    return d, b, '#ffe2b8', '#d9a05b'

def bg_snow():
    rnd = random.Random(3)
    d, b = sky('#a9cdea', '#eef6fb')
    b += clouds(rnd, '#ffffff', 0.7, 5)
    # mountains with snow caps
    for (x, top, w_, col) in ((500, 260, 520, '#c9dcec'), (1150, 200, 600, '#bcd3e8'), (1850, 280, 560, '#c9dcec')):
        b += P(poly_d([(x - w_, 760), (x, top), (x + w_, 760)]), fill=col)
        b += P(poly_d([(x - w_ * 0.28, top + (760 - top) * 0.28), (x, top), (x + w_ * 0.28, top + (760 - top) * 0.28), (x + w_ * 0.12, top + (760 - top) * 0.36), (x, top + (760 - top) * 0.26), (x - w_ * 0.12, top + (760 - top) * 0.38)]), fill='#ffffff')
        b += P(poly_d([(x, top), (x + w_, 760), (x + w_ * 0.3, 760)]), fill='#9fbdd8', extra='opacity="0.45"')
    mid, _ = ridge(rnd, 740, 70, 6); b += P(mid, fill='#dfeaf4')
    for i in range(14):
        x = rnd.uniform(60, W - 60)
        b += G(pine(x, 780, rnd.uniform(0.55, 0.9), '#6f9a8e', '#f4faff'), extra='opacity="0.85"')
    near, _ = ridge(rnd, 800, 30, 8); b += P(near, fill='#eaf2f8')
    b += ground('#f4f9fc', '#e3eef6', '#a9c6dc', rnd, pebble='#c4d8e8')
    for i in range(60):
        b += C(rnd.uniform(0, W), rnd.uniform(0, 780), rnd.uniform(3, 7), fill='#ffffff', extra='opacity="0.8"')
    return d, b, '#d6e8f5', '#e3eef6'

def bg_night():
    rnd = random.Random(4)
    d, b = sky('#3c4a86', '#a59ad0')
    d += rad('moon', [(0, '#fff6dc', 0.9), (0.3, '#fff6dc', 0.35), (1, '#fff6dc', 0)])
    for i in range(70):
        x, y = rnd.uniform(0, W), rnd.uniform(0, 520)
        b += C(x, y, rnd.uniform(1.5, 4), fill='#ffffff', extra=f'opacity="{rnd.uniform(0.4, 0.9):.2f}"')
    for (x, y, s) in ((400, 160, 14), (1500, 110, 12), (2100, 260, 10)):
        b += P(diamond4_d(x, y, s), fill='#ffffff')
    b += C(1700, 240, 220, fill='url(#moon)') + C(1700, 240, 80, fill='#fff3d0')
    b += C(1672, 220, 14, fill='#e8dcb8') + C(1730, 270, 10, fill='#e8dcb8') + C(1720, 205, 7, fill='#e8dcb8')
    b += clouds(rnd, '#c4bde8', 0.35, 4)
    far, _ = ridge(rnd, 650, 170, 5); b += P(far, fill='#7a78b4')
    # a castle silhouette on the far hill
    cx = 700
    b += P(f"M{cx-90},620 L{cx-90},500 L{cx-70},500 L{cx-70},480 L{cx-50},480 L{cx-50},500 L{cx-30},500 L{cx-30},440 L{cx-10},420 L{cx+10},440 L{cx+10},500 L{cx+40},500 L{cx+40},470 L{cx+60},470 L{cx+60},500 L{cx+90},500 L{cx+90},620 Z", fill='#6a68a4')
    b += R(cx - 4, 460, 8, 14, 2, fill='#ffe27a', extra='opacity="0.8"')
    mid, _ = ridge(rnd, 740, 100, 7); b += P(mid, fill='#6c6aa6')
    near, _ = ridge(rnd, 800, 40, 9); b += P(near, fill='#7d7bb0')
    b += ground('#8a88ba', '#77759f', '#5a5886', rnd, tuft='#9a98c8', pebble='#66648e')
    for i in range(12):
        x, y = rnd.uniform(0, W), rnd.uniform(560, 760)
        b += C(x, y, 4, fill='#eaff8a', extra='opacity="0.7"')
    return d, b, '#8c86c0', '#77759f'

def bg_volcano():
    rnd = random.Random(5)
    d, b = sky('#e88a6a', '#ffe0c2')
    d += rad('lava', [(0, '#ffd23f', 0.9), (0.4, '#ff8a1f', 0.5), (1, '#ff4a1a', 0)])
    b += clouds(rnd, '#b08a84', 0.4, 5, 300)
    # the volcano, a smoke plume and a lava glow at its mouth
    vx = 1500
    for (x, y, r) in ((vx, 200, 90), (vx - 60, 120, 80), (vx + 40, 60, 70), (vx - 20, 0, 90)):
        b += C(x, y, r, fill='#9a7e7a', extra='opacity="0.45"')
    b += C(vx, 290, 160, fill='url(#lava)')
    b += P(f"M{vx-700},780 L{vx-110},290 L{vx+110},290 L{vx+700},780 Z", fill='#a8716a')
    b += P(f"M{vx-110},290 L{vx-60},340 L{vx-20},320 L{vx+30},350 L{vx+70},320 L{vx+110},290 Z", fill='#ff8a1f')
    b += P(f"M{vx-20},320 C{vx-40},420 {vx+10},500 {vx-30},620 L{vx-10},620 C{vx+30},500 {vx-10},420 {vx+10},330 Z", fill='#ff8a1f', extra='opacity="0.85"')
    b += P(f"M{vx+110},290 L{vx+700},780 L{vx+300},780 Z", fill='#8a5a56', extra='opacity="0.5"')
    far, _ = ridge(rnd, 700, 100, 5); b += P(far, fill='#c08a78', extra='opacity="0.9"')
    mid, _ = ridge(rnd, 760, 60, 7); b += P(mid, fill='#b07a6a')
    near, _ = ridge(rnd, 800, 28, 9); b += P(near, fill='#a77464')
    b += ground('#a8786a', '#96685a', '#6e4a40', rnd, pebble='#7a5448')
    for i in range(6):
        x = rnd.uniform(100, W - 100); y = rnd.uniform(850, 960)
        b += P(f"M{n(x-60)},{n(y)} L{n(x-20)},{n(y-6)} L{n(x+10)},{n(y+4)} L{n(x+60)},{n(y-2)}", stroke='#ff8a1f', sw=4, extra='opacity="0.6"')
    for i in range(24):
        b += C(rnd.uniform(0, W), rnd.uniform(100, 760), rnd.uniform(2, 5), fill='#ffd23f', extra='opacity="0.7"')
    return d, b, '#f3b89a', '#96685a'

def make():
    out = []
    for i, (fn, name) in enumerate(((bg_meadow, 'meadow'), (bg_desert, 'desert'), (bg_snow, 'snow'), (bg_night, 'night'), (bg_volcano, 'volcano')), 1):
        d, b, clear, gnd = fn()
        write(f'backgrounds/bg_{i}', W, H, b, defs=d, resolution='0.5',
              comment=f'battle background {i}: {name}. 2400 x 1000; the ground line is at y = 800 (the bottom 20 % is ground)')
        out.append({'id': i, 'sprite': f'backgrounds/bg_{i}', 'name': name, 'clear': clear, 'ground': gnd, 'groundLine': 0.8})
    with open(os.path.join(ROOT, 'backgrounds/backgrounds.json'), 'w') as fh:
        fh.write('[\n' + ',\n'.join('  ' + json.dumps(o) for o in out) + '\n]\n')
