from common import *

PAPER, PAPER_SH = '#f4efe6', '#d9d0bf'
SHADOW = 'fill-opacity="0.25"'

def darker(c, t=0.12):
    return mix(c, '#000000', t)

def button(name, fill, outline=INK, pressed=False, w=240, h=100, r=18):
    bh = h - 12
    y = 6 if pressed else 2
    col = darker(fill) if pressed else fill
    lt = mix(col, '#ffffff', 0.35)
    dk = darker(col, 0.22)
    b = ''
    if not pressed:
        b += R(2, 8, w - 4, bh, r, fill='#000000', extra=SHADOW)
    b += R(2, y, w - 4, bh, r, fill=col, stroke=outline, sw=4)
    # lower lip gives thickness, top band catches the light
    b += P(f"M{n(6)},{n(y+bh-16)} L{n(w-6)},{n(y+bh-16)} L{n(w-6)},{n(y+bh-r)} A{r-4},{r-4} 0 0 1 {n(w-2-r)},{n(y+bh-4)} L{n(2+r)},{n(y+bh-4)} A{r-4},{r-4} 0 0 1 {n(6)},{n(y+bh-r)} Z", fill=dk)
    b += R(14, y + 8, w - 28, 14, 7, fill=lt, extra='opacity="0.7"')
    b += R(2, y, w - 4, bh, r, fill='none', stroke=outline, sw=4)
    write(f'ui/{name}', w, h, b, border='40 36 40 44', comment='nine-slice button; the pressed look sits 4 lower without a shadow')

def round_button():
    w, h = 104, 108
    b = C(52, 58, 48, fill='#000000', extra=SHADOW)
    b += C(52, 52, 48, fill='#1fa3a8', stroke=INK, sw=4)
    b += P("M10,56 A44,44 0 0 0 94,56 A44,40 0 0 1 10,56 Z", fill='#12696e', extra='opacity="0.6"')
    b += E(40, 28, 22, 10, fill='#ffffff', extra='opacity="0.45" transform="rotate(-20 40 28)"')
    b += C(52, 52, 48, fill='none', stroke=INK, sw=4)
    write('ui/button_round', w, h, b, comment='round icon button')

def panel(name, fill, inset, outline=INK):
    w = h = 160
    b = R(2, 8, w - 4, h - 10, 18, fill='#000000', extra=SHADOW)
    b += R(2, 2, w - 4, h - 10, 18, fill=fill, stroke=outline, sw=4)
    b += R(12, 12, w - 24, h - 30, 10, fill='none', stroke=inset, sw=3, extra='opacity="0.8"')
    write(f'ui/{name}', w, h, b, border='44 44 44 50', comment='nine-slice panel')

def card_frame(name, edge, edge_d, gem, gem_d, wide=False):
    w, h = 240, 320
    b = R(2, 8, w - 4, h - 10, 20, fill='#000000', extra=SHADOW)
    b += R(2, 2, w - 4, h - 10, 20, fill=edge, stroke=INK, sw=4)
    b += R(14, 14, w - 28, h - 34, 12, fill=PAPER, stroke=edge_d, sw=3)
    b += R(8, 6, w - 16, 6, 3, fill='#ffffff', extra='opacity="0.4"')
    if wide:
        # gold filigree on the epic frame's corners
        for (x, y, sx, sy) in ((14, 14, 1, 1), (w - 14, 14, -1, 1), (14, h - 20, 1, -1), (w - 14, h - 20, -1, -1)):
            b += P(f"M{n(x)},{n(y+34*sy)} C{n(x+4*sx)},{n(y+14*sy)} {n(x+14*sx)},{n(y+4*sy)} {n(x+34*sx)},{n(y)}", stroke='#ffc83d', sw=5)
    for (x, y) in ((20, 20), (w - 20, 20), (20, h - 26), (w - 20, h - 26)):
        b += P(poly_d([(x, y - 9), (x + 9, y), (x, y + 9), (x - 9, y)]), fill=gem, stroke=gem_d, sw=2.5)
        b += P(poly_d([(x, y - 9), (x - 9, y), (x, y)]), fill='#ffffff', extra='opacity="0.5"')
    write(f'ui/{name}', w, h, b, border='48 48 48 54', comment='nine-slice shop card frame')

def tab(active):
    w, h = 180, 76
    fill = PAPER if active else PAPER_SH
    b = P(f"M2,74 L2,24 A20,20 0 0 1 22,4 L158,4 A20,20 0 0 1 178,24 L178,74", fill=fill, stroke=INK, sw=4)
    if active:
        b += P("M12,16 A12,12 0 0 1 24,10 L156,10 A12,12 0 0 1 168,16", stroke='#1fa3a8', sw=6)
    else:
        b += R(4, 62, 172, 12, 0, fill='#000000', extra='opacity="0.08"')
    write('ui/tab_active' if active else 'ui/tab', w, h, b, border='36 32 36 12', comment='nine-slice tab, open at the bottom')

def slider():
    w, h = 300, 32
    b = R(2, 2, w - 4, h - 4, 14, fill='#3a3a4d', stroke=INK, sw=4)
    b += R(8, 6, w - 16, 6, 3, fill='#000000', extra='opacity="0.3"')
    write('ui/slider_track', w, h, b, border='18 16 18 16', comment='nine-slice slider track')
    w, h = 300, 24
    b = R(0, 0, w, h, 12, fill='#1fa3a8')
    b += R(6, 4, w - 12, 6, 3, fill='#7fe0e0', extra='opacity="0.8"')
    write('ui/slider_fill', w, h, b, border='14 12 14 12', comment='nine-slice slider fill (sits inside the track)')
    W = 52
    b = C(26, 29, 22, fill='#000000', extra=SHADOW) + C(26, 25, 22, fill=PAPER, stroke=INK, sw=4)
    b += C(26, 25, 9, fill='#1fa3a8', stroke=INK, sw=3)
    b += P("M12,18 A16,16 0 0 1 22,8", stroke='#ffffff', sw=3)
    write('ui/slider_knob', W, W, b, comment='slider knob')

def toggles():
    w, h = 108, 60
    for on in (False, True):
        fill = '#1fa3a8' if on else '#8a8f99'
        b = R(2, 4, w - 4, h - 8, 26, fill=fill, stroke=INK, sw=4)
        b += R(10, 10, w - 20, 8, 4, fill='#000000', extra='opacity="0.2"')
        kx = w - 30 if on else 30
        b += C(kx, 33, 20, fill='#000000', extra=SHADOW) + C(kx, 30, 20, fill=PAPER, stroke=INK, sw=4)
        b += P(f"M{n(kx-12)},{n(24)} A14,14 0 0 1 {n(kx-4)},{n(16)}", stroke='#ffffff', sw=3)
        if on:
            b += P("M22,30 L30,38 L44,22", stroke='#ffffff', sw=6)
        else:
            b += C(78, 30, 9, fill='none', stroke='#5b606b', sw=4)
        write('ui/toggle_on' if on else 'ui/toggle_off', w, h, b, comment='toggle switch')
    W = 60
    for on in (False, True):
        b = R(4, 8, 52, 50, 12, fill='#000000', extra=SHADOW) + R(4, 4, 52, 50, 12, fill=PAPER, stroke=INK, sw=4)
        b += R(11, 11, 38, 8, 4, fill=PAPER_SH)
        if on:
            b += P("M14,30 L26,42 L50,12", stroke=INK, sw=13) + P("M14,30 L26,42 L50,12", stroke='#5cb83a', sw=6)
        write('ui/checkbox_on' if on else 'ui/checkbox', W, W, b, comment='check box')

def gauges():
    w, h = 320, 48
    b = R(2, 6, w - 4, h - 8, 20, fill='#000000', extra=SHADOW) + R(2, 2, w - 4, h - 8, 20, fill='#3a3a4d', stroke=INK, sw=4)
    b += R(8, 8, w - 16, h - 20, 14, fill='#1b1b24', extra='opacity="0.6"')
    write('ui/gauge_frame', w, h, b, border='24 20 24 24', comment='nine-slice gauge frame; the fill sits 8 units inside')
    for name, col, lt, dk in (('gauge_health', '#e0303a', '#ff8a90', '#8c1a22'), ('gauge_charge', '#2fb8d6', '#a8f0ff', '#1a6e84')):
        w, h = 304, 28
        b = R(0, 0, w, h, 14, fill=col)
        b += R(0, h - 8, w, 8, 4, fill=dk, extra='opacity="0.6"')
        b += R(8, 4, w - 16, 7, 3.5, fill=lt, extra='opacity="0.85"')
        write(f'ui/{name}', w, h, b, border='16 14 16 14', comment='nine-slice gauge fill')

def slot_lock_price():
    W = 120
    b = R(4, 4, 112, 112, 20, fill=PAPER_SH, stroke=INK, sw=4)
    b += R(14, 14, 92, 92, 14, fill='none', stroke='#8c8270', sw=3, extra='stroke-dasharray="10 8"')
    b += P("M60,44 L60,76 M44,60 L76,60", stroke='#b5aa94', sw=8)
    write('ui/slot_empty', W, W, b, border='30 30 30 30', comment='empty equipment slot')
    w, h = 60, 72
    b = P("M16,34 L16,24 A14,14 0 0 1 44,24 L44,34", stroke=INK, sw=12) + P("M16,34 L16,24 A14,14 0 0 1 44,24 L44,34", stroke='#b8c0cc', sw=5)
    b += R(6, 32, 48, 36, 8, fill='#ffc83d', stroke=INK, sw=4)
    b += R(10, 36, 40, 6, 3, fill='#fff0b3', extra='opacity="0.8"')
    b += C(30, 48, 5, fill=INK) + P("M30,50 L30,60", stroke=INK, sw=5)
    write('ui/lock', w, h, b, comment='padlock over locked items')
    W = 40
    b = C(20, 21.5, 16, fill='#b8860b', stroke='#6e4f06', sw=3)
    b += C(20, 19, 16, fill='#ffc83d', stroke='#6e4f06', sw=3)
    b += P(diamond4_d(20, 19, 8, 0.35), fill='#fff0b3')
    b += P("M9,14 A12,12 0 0 1 16,8", stroke='#ffffff', sw=2.5)
    write('ui/price_coin', W, W + 2, b, comment='small coin beside prices')

# ---------- icons: paper glyphs with a 4-unit ink outline, 64x64 ----------
def sg(d, sw=8):
    return P(d, stroke=INK, sw=sw + 8) + P(d, stroke=PAPER, sw=sw)

def fg(d, fill=PAPER):
    return P(d, fill=fill, stroke=INK, sw=4)

def speaker():
    return fg("M8,24 L18,24 L30,12 L30,52 L18,40 L8,40 Z")

def note(x, y):
    return fg(f"M{x},{y} m-7,0 a7,5.5 -20 1 0 14,0 a7,5.5 -20 1 0 -14,0 Z") 

def icons():
    I = {}
    I['pause'] = fg("M14,10 h12 v44 h-12 Z") + fg("M38,10 h12 v44 h-12 Z")
    I['play'] = fg("M18,8 L54,32 L18,56 Z")
    I['home'] = fg("M32,6 L58,30 L50,30 L50,56 L38,56 L38,40 L26,40 L26,56 L14,56 L14,30 L6,30 Z")
    I['restart'] = sg("M50,36 A18,18 0 1 1 44,18", 7) + fg("M36,6 L54,14 L40,28 Z")
    gear = []
    for i in range(16):
        a = math.radians(i * 22.5 - 90 + (5.6 if i % 2 else -5.6))
        r = 26 if (i // 1) % 2 == 0 else 20
        gear.append((32 + r * math.cos(a), 32 + r * math.sin(a)))
    gp = []
    for i in range(8):
        a0 = math.radians(i * 45 - 90)
        for da, r in ((-14, 20), (-8, 27), (8, 27), (14, 20)):
            a = a0 + math.radians(da)
            gp.append((32 + r * math.cos(a), 32 + r * math.sin(a)))
    I['settings'] = fg(poly_d(gp)) + C(32, 32, 8, fill=INK)
    I['sound_on'] = speaker() + sg("M38,24 A10,10 0 0 1 38,40", 5) + sg("M44,16 A20,20 0 0 1 44,48", 5)
    I['sound_off'] = speaker() + sg("M40,22 L56,42 M56,22 L40,42", 5)
    notes = sg("M26,44 L26,12 L50,8 L50,40", 5) + sg("M26,20 L50,16", 5) + note(20, 46) + note(44, 42)
    I['music_on'] = notes
    I['music_off'] = notes + sg("M8,8 L56,56", 4)
    I['shop'] = sg("M22,22 L22,16 A10,10 0 0 1 42,16 L42,22", 4) + fg("M10,22 L54,22 L50,56 L14,56 Z") + C(22, 30, 2.5, fill=INK) + C(42, 30, 2.5, fill=INK)
    I['share'] = sg("M18,32 L46,16 M18,32 L46,48", 5) + fg("M18,32 m-9,0 a9,9 0 1 0 18,0 a9,9 0 1 0 -18,0") + fg("M46,16 m-9,0 a9,9 0 1 0 18,0 a9,9 0 1 0 -18,0") + fg("M46,48 m-9,0 a9,9 0 1 0 18,0 a9,9 0 1 0 -18,0")
    I['trophy'] = sg("M16,16 C4,16 6,32 18,32 M48,16 C60,16 58,32 46,32", 4) + fg("M14,8 L50,8 L50,18 C50,32 42,38 32,38 C22,38 14,32 14,18 Z") + fg("M28,38 L36,38 L36,46 L44,48 L44,56 L20,56 L20,48 L28,46 Z")
    I['leaderboard'] = fg("M6,34 h16 v22 h-16 Z") + fg("M24,18 h16 v38 h-16 Z") + fg("M42,28 h16 v28 h-16 Z") + P(star_d(32, 9, 6, 2.5, 5), fill=INK)
    I['calendar'] = fg("M8,14 h48 v42 h-48 Z") + R(8, 14, 48, 12, 0, fill=INK) + sg("M20,6 L20,18 M44,6 L44,18", 3) + ''.join(R(14 + i * 13, 32 + j * 11, 8, 7, 1, fill=INK) for i in range(3) for j in range(2))
    I['chest'] = fg("M8,28 h48 v26 h-48 Z") + fg("M8,28 L8,22 C8,12 56,12 56,22 L56,28 Z") + R(27, 24, 10, 14, 2, fill=INK) + C(32, 31, 2.5, fill=PAPER)
    I['close'] = sg("M16,16 L48,48 M48,16 L16,48", 8)
    I['back'] = fg("M6,32 L30,10 L30,22 L56,22 L56,42 L30,42 L30,54 Z")
    I['info'] = fg("M32,32 m-26,0 a26,26 0 1 0 52,0 a26,26 0 1 0 -52,0") + R(28, 28, 8, 20, 3, fill=INK) + C(32, 19, 5, fill=INK)
    I['star'] = fg(star_d(32, 34, 28, 12, 5))
    I['plus'] = fg("M26,8 h12 v18 h18 v12 h-18 v18 h-12 v-18 h-18 v-12 h18 Z")
    for k, b in I.items():
        write(f'ui/icons/icon_{k}', 64, 64, b, comment=f'{k} icon: paper glyph with an ink outline')

# ---------- skill icons: 128x128 badges ----------
def badge(c1, c2):
    d = lin('bg', [(0, c1), (1, c2)])
    b = R(6, 10, 116, 114, 26, fill='#000000', extra=SHADOW)
    b += R(6, 6, 116, 114, 26, fill='url(#bg)', stroke=INK, sw=4)
    b += R(16, 14, 96, 20, 10, fill='#ffffff', extra='opacity="0.18"')
    return d, b

def shield_shape(cx, cy, s):
    return (f"M{n(cx)},{n(cy-s)} C{n(cx+s*0.5)},{n(cy-s*0.78)} {n(cx+s*0.8)},{n(cy-s*0.8)} {n(cx+s*0.9)},{n(cy-s*0.82)} "
            f"C{n(cx+s*0.92)},{n(cy+s*0.1)} {n(cx+s*0.6)},{n(cy+s*0.7)} {n(cx)},{n(cy+s)} "
            f"C{n(cx-s*0.6)},{n(cy+s*0.7)} {n(cx-s*0.92)},{n(cy+s*0.1)} {n(cx-s*0.9)},{n(cy-s*0.82)} "
            f"C{n(cx-s*0.8)},{n(cy-s*0.8)} {n(cx-s*0.5)},{n(cy-s*0.78)} {n(cx)},{n(cy-s)} Z")

def skills():
    S = {}
    c = 64
    # heal
    d, b = badge('#7cd13a', '#2f7a12')
    b += fg("M52,28 h24 v24 h24 v24 h-24 v24 h-24 v-24 h-24 v-24 h24 Z", fill='#ffffff')
    b += P("M56,34 v16", stroke='#7cd13a', sw=4, extra='opacity="0.5"')
    b += P(diamond4_d(98, 30, 9), fill='#ffffff')
    S['heal'] = (d, b)
    # vampire: bat over a blood drop
    d, b = badge('#d8163c', '#5a0614')
    b += fg(drop_d(c, 86, 16), fill='#ff8aa0')
    bat = ("M64,30 L58,40 C52,36 40,34 30,38 C26,46 20,50 14,52 C24,54 30,58 32,66 C38,60 46,60 52,64 C54,58 58,56 64,58 "
           "C70,56 74,58 76,64 C82,60 90,60 96,66 C98,58 104,54 114,52 C108,50 102,46 98,38 C88,34 76,36 70,40 Z")
    b += P(bat, fill='#1b1b24', stroke='#1b1b24', sw=4)
    b += C(59, 46, 2.5, fill='#ff3d5a') + C(69, 46, 2.5, fill='#ff3d5a')
    b += P("M60,56 L62,61 L64,56 M64,56 L66,61 L68,56", fill='#ffffff')
    S['vmpr'] = (d, b)
    # time: hourglass
    d, b = badge('#2f6fd6', '#1c2f6a')
    b += R(34, 22, 60, 12, 5, fill='#a8743f', stroke=INK, sw=4) + R(34, 94, 60, 12, 5, fill='#a8743f', stroke=INK, sw=4)
    b += fg("M40,34 L88,34 C88,52 70,58 70,64 C70,70 88,76 88,94 L40,94 C40,76 58,70 58,64 C58,58 40,52 40,34 Z", fill='#e8fbff')
    b += P("M48,42 L80,42 C78,50 68,54 64,60 C60,54 50,50 48,42 Z", fill='#ffc83d')
    b += P("M64,66 L64,84 M48,92 C52,84 76,84 80,92 Z", fill='#ffc83d', stroke='#ffc83d', sw=3)
    S['time'] = (d, b)
    # shields
    for sk, c1, c2, heart, reflect in (('shield_absorb', '#1fa3a8', '#0b4a4e', False, False),
                                       ('shield_reflect', '#ffb13b', '#a35a00', False, True),
                                       ('health_shield_absorb', '#1fa3a8', '#0b4a4e', True, False),
                                       ('health_shield_reflect', '#ffb13b', '#a35a00', True, True)):
        d, b = badge(c1, c2)
        sc = '#7fe0e0' if not reflect else '#fff0b3'
        b += fg(shield_shape(c + 6, c + 2, 40), fill=sc)
        b += P(shield_shape(c + 6, c + 2, 28), fill='none', stroke='#ffffff', sw=3, extra='opacity="0.7"')
        if heart:
            b += fg(heart_d(c + 6, c + 4, 16), fill='#e0303a')
        else:
            b += P(poly_d(hex_pts(c + 6, c + 2, 13)), fill='none', stroke=INK, sw=4)
        if reflect:
            b += sg("M14,40 L40,60 L14,84", 5) + fg("M8,88 L18,72 L24,90 Z")
        else:
            b += sg("M12,64 L34,64", 5) + fg("M30,54 L44,64 L30,74 Z") + sg("M12,38 L28,48", 4) + sg("M12,90 L28,80", 4)
        S[sk] = (d, b)
    # blow: hit every enemy at once
    d, b = badge('#ff8a1f', '#8f3a00')
    b += fg(star_d(c, c + 4, 42, 22, 8), fill='#ffd08a')
    b += fg(star_d(c, c + 4, 22, 12, 8), fill='#ffffff')
    for (x, y) in ((24, 30), (104, 30), (104, 100), (24, 100)):
        b += C(x, y, 8, fill='#1b1b24')
    S['blow'] = (d, b)
    # decoy: straw dummy head
    d, b = badge('#d9b36c', '#7a5c24')
    b += R(58, 90, 12, 30, 3, fill='#8a5a35', stroke=INK, sw=4)
    b += fg("M40,44 C40,24 88,24 88,44 L90,84 C80,96 48,96 38,84 Z", fill='#e8c98a')
    b += P("M64,30 L64,92", stroke='#8c6d34', sw=3, extra='stroke-dasharray="6 5"')
    b += P("M48,52 l8,8 m0,-8 l-8,8 M72,52 l8,8 m0,-8 l-8,8", stroke=INK, sw=4)
    b += P("M50,74 C58,80 70,80 78,74", stroke=INK, sw=4)
    b += P("M40,40 L30,30 M88,40 L98,30", stroke='#e8c98a', sw=5) + P("M40,40 L30,30 M88,40 L98,30", stroke=INK, sw=2)
    S['decoy'] = (d, b)
    # fairy archer: wings and a bow
    d, b = badge('#7fe0e0', '#12696e')
    for s in (-1, 1):
        b += fg(f"M64,62 C{64+s*20},30 {64+s*46},28 {64+s*46},46 C{64+s*46},60 {64+s*26},66 64,66 Z", fill='#ffffff')
        b += fg(f"M64,68 C{64+s*16},78 {64+s*34},92 {64+s*26},100 C{64+s*16},104 64,88 64,72 Z", fill='#e6ffff')
    b += fg("M64,52 m-9,0 a9,9 0 1 0 18,0 a9,9 0 1 0 -18,0", fill='#1b1b24')
    b += P("M64,62 L64,92", stroke=INK, sw=8)
    b += P("M92,62 C104,74 104,94 92,106", stroke=INK, sw=8) + P("M92,62 C104,74 104,94 92,106", stroke='#a8743f', sw=4)
    b += P("M92,62 L92,106", stroke='#ffffff', sw=2)
    b += P(diamond4_d(30, 28, 8), fill='#ffffff')
    S['fairy'] = (d, b)
    # meteor rain
    d, b = badge('#3a2466', '#150a2e')
    for (x, y, s, o) in ((40, 34, 0.6, 0.8), (96, 44, 0.5, 0.7)):
        b += P(f"M{n(x)},{n(y)} L{n(x-22*s)},{n(y-30*s)}", stroke='#ff8a1f', sw=8 * s, extra=f'opacity="{o}"')
        b += C(x, y, 8 * s + 2, fill='#ffb13b', stroke=INK, sw=3)
    b += P("M78,86 C60,70 40,50 24,22 C46,40 66,54 86,72 Z", fill='#ff4a1a')
    b += P("M78,82 C66,70 52,56 40,38 C56,52 70,62 84,74 Z", fill='#ffb13b')
    b += fg("M70,70 L86,64 L100,74 L98,92 L82,100 L68,90 Z", fill='#6a5a4c')
    b += P("M86,64 L100,74 L98,92 L86,80 Z", fill='#ff8a1f', extra='opacity="0.8"')
    S['meteor'] = (d, b)
    # black hole
    d, b = badge('#5b2bd9', '#1a0b40')
    for i in range(4):
        arm = "M64,64 C64,44 80,30 100,34"
        b += P(arm, stroke=INK, sw=12, extra=f'transform="rotate({i*90} 64 64)"') + P(arm, stroke='#a98bff', sw=5, extra=f'transform="rotate({i*90} 64 64)"')
    b += C(64, 64, 18, fill='#0d0618', stroke='#e0d4ff', sw=4)
    S['black_hole'] = (d, b)
    for k, (d, b) in S.items():
        write(f'ui/skills/skill_{k}', 128, 128, b, defs=d, comment=f'skill icon: {k}')

def make():
    panel('panel', PAPER, PAPER_SH)
    panel('panel_dark', '#3a3a4d', '#5a5a70')
    button('button', '#1fa3a8')
    button('button_pressed', '#1fa3a8', pressed=True)
    button('button_disabled', '#8a8f99', outline='#5b606b')
    button('button_green', '#5cb83a')
    button('button_green_pressed', '#5cb83a', pressed=True)
    button('button_red', '#d8163c')
    button('button_red_pressed', '#d8163c', pressed=True)
    button('button_orange', '#e8792b')
    button('button_orange_pressed', '#e8792b', pressed=True)
    round_button()
    card_frame('card_frame_common', '#b8c0cc', '#6c7684', '#eef2f7', '#6c7684')
    card_frame('card_frame_rare', '#2f6fd6', '#1c418a', '#8fe9ff', '#1c418a')
    card_frame('card_frame_epic', '#7a3ad9', '#3a1473', '#ff3df2', '#8f0a87', wide=True)
    tab(False); tab(True)
    slider(); toggles(); gauges(); slot_lock_price()
    icons(); skills()
