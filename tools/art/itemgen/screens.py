from common import *
import random

LETTERS = {
    'Q': (100, ["M50,4 A44,56 0 1 1 49.9,4 Z", "M60,84 L100,126"]),
    'U': (92, ["M8,4 L8,72 A38,44 0 0 0 84,72 L84,4"]),
    'I': (16, ["M8,4 L8,116"]),
    'L': (70, ["M8,4 L8,116 L66,116"]),
    'M': (108, ["M8,116 L8,4 L54,72 L100,4 L100,116"]),
    'O': (100, ["M50,4 A44,56 0 1 1 49.9,4 Z"]),
    'R': (88, ["M8,116 L8,4 L46,4 A30,30 0 0 1 46,64 L8,64", "M42,64 L84,116"]),
}

def title():
    word = 'QUILLMOOR'
    gap, sw = 42, 24
    jig = [(-4, -3), (3, 2), (-2, -1), (2, 3), (-3, -2), (4, 1), (-2, 3), (3, -2), (-4, 2)]
    x = 60
    placed = []
    for i, ch in enumerate(word):
        w, paths = LETTERS[ch]
        dy, rot = jig[i]
        placed.append((x, 56 + dy, rot, w, paths))
        x += w + gap
    W, H = x - gap + 60, 250
    defs = lin('gold', [(0, '#fff0b3'), (0.45, '#ffc83d'), (1, '#e8792b')], x1=0, y1=56, x2=0, y2=176)
    defs = defs.replace('<linearGradient id="gold"', '<linearGradient id="gold" gradientUnits="userSpaceOnUse"')
    def layer(stroke, swd, dx=0, dy=0, extra=''):
        out = ''
        for (x0, y0, rot, w, paths) in placed:
            if w == 16: continue
            t = f'translate({n(x0+dx)} {n(y0+dy)}) rotate({rot} {n(w/2)} 60)'
            out += G(''.join(P(p, stroke=stroke, sw=swd, extra=extra) for p in paths), transform=t)
        return out
    b = layer('#1b1b24', sw + 14, 0, 10, 'opacity="0.3"')
    b += layer('#1b1b24', sw + 14)
    b += layer('url(#gold)', sw)
    b += layer('#ffffff', 5, -4, -4, 'opacity="0.55"')
    # the I is a quill feather
    x0, y0, rot, w, paths = placed[2]
    cx = x0 + 8
    t = f'translate(0 {n(y0)}) rotate(6 {n(cx)} 60)'
    fe = f"M{n(cx)},124 C{n(cx-34)},90 {n(cx-36)},30 {n(cx+8)},-14 C{n(cx+36)},30 {n(cx+30)},90 {n(cx)},124 Z"
    q = P(fe, fill='#1b1b24', stroke='#1b1b24', sw=14, extra='opacity="0.3" transform="translate(0 10)"')
    q += P(fe, fill='url(#gold)', stroke=INK, sw=7)
    q += P(f"M{n(cx-22)},56 L{n(cx-6)},66 M{n(cx+22)},36 L{n(cx+7)},48 M{n(cx-20)},90 L{n(cx-4)},96", stroke=INK, sw=4)
    q += P(f"M{n(cx)},118 C{n(cx-2)},80 {n(cx+1)},30 {n(cx+7)},-4", stroke=INK, sw=4)
    q += P(f"M{n(cx-14)},74 C{n(cx-18)},50 {n(cx-10)},24 {n(cx)},4", stroke='#ffffff', sw=4, extra='opacity="0.6"')
    q += P(f"M{n(cx)},112 L{n(cx)},132", stroke=INK, sw=7)
    b += G(q, transform=t)
    write('screens/title', W, H, b, defs=defs, comment='game title lettering, hand-drawn paths')

def chest():
    wd = ('#a8743f', '#5e3b1a', '#d9a66c')
    gd = ('#ffc83d', '#b8860b', '#fff0b3')
    w, h = 200, 112
    b = R(6, 2, 188, 102, 10, fill=wd[0], stroke=INK, sw=4)
    for y in (30, 58, 86):
        b += P(f"M8,{y} L192,{y}", stroke=wd[1], sw=2.5, extra='opacity="0.6"')
    b += R(10, 6, 180, 8, 4, fill='#000000', extra='opacity="0.18"')
    for x in (26, 174):
        b += R(x - 10, 2, 20, 102, 3, fill=gd[0], stroke=INK, sw=3.5)
        b += R(x - 6, 6, 4, 94, 2, fill=gd[2], extra='opacity="0.8"')
    b += R(4, 94, 192, 14, 5, fill=gd[0], stroke=INK, sw=3.5)
    b += R(84, 2, 32, 36, 6, fill=gd[0], stroke=INK, sw=3.5)
    b += C(100, 18, 5, fill=INK) + P("M100,20 L100,30", stroke=INK, sw=4)
    write('screens/chest_base', w, h, b, pivot='0.5 0', comment='reward chest base; pivot at the top middle where the lid hinges')
    w, h = 204, 84
    dome = "M6,80 L6,50 C6,-2 198,-2 198,50 L198,80 Z"
    b = P(dome, fill=wd[0], stroke=INK, sw=4)
    b += f'  <clipPath id="lid"><path d="{dome}"/></clipPath>\n'
    inner = P("M20,40 C40,14 164,14 184,40", stroke=wd[2], sw=4, extra='opacity="0.7"')
    inner += P("M8,56 L196,56", stroke=wd[1], sw=2.5, extra='opacity="0.6"')
    for x in (28, 176):
        inner += R(x - 10, 0, 20, 84, 0, fill=gd[0], stroke=INK, sw=3.5)
        inner += R(x - 6, 0, 4, 84, 0, fill=gd[2], extra='opacity="0.8"')
    b += G(inner, extra='clip-path="url(#lid)"')
    b += P(dome, fill='none', stroke=INK, sw=4)
    b += R(4, 70, 196, 12, 5, fill=gd[0], stroke=INK, sw=3.5)
    b += P("M86,70 L118,70 L118,82 L102,92 L86,82 Z", fill=gd[0], stroke=INK, sw=3.5)
    write('screens/chest_lid', w, h + 10, b, pivot='0.5 0.85', comment='closed chest lid; pivot at the hinge line (bottom middle)')
    w, h = 204, 120
    # opened: lid tipped back, its dark inside facing us
    b = P("M10,112 L22,20 C40,2 164,2 182,20 L194,112 Z", fill=wd[1], stroke=INK, sw=4)
    b += P("M30,104 L38,34 C56,22 148,22 166,34 L174,104 Z", fill='#3a2614')
    b += P("M14,112 L190,112 L188,100 L16,100 Z", fill=gd[0], stroke=INK, sw=3.5)
    for x in (36, 168):
        b += P(f"M{x-9},{100} L{x-4 if x < 100 else x+4},{18} L{x+8 if x < 100 else x-8},{16} L{x+9},{100} Z" if False else f"M{x-9},100 L{x-9},22 L{x+9},22 L{x+9},100 Z", fill=gd[0], stroke=INK, sw=3)
    defs = rad('glow', [(0, '#fff6c8', 0.95), (1, '#ffc83d', 0)], cy=0.9, r=0.6)
    b += E(102, 110, 90, 40, fill='url(#glow)')
    write('screens/chest_lid_open', w, h, b, defs=defs, pivot='0.5 0.93', comment='opened chest lid tipped back with the glow of the coins; pivot at the hinge line')
    W = 600; c = 300
    defs = rad('fade', [(0, '#fff6c8', 1), (0.35, '#ffe27a', 0.8), (1, '#ffc83d', 0)])
    defs += rad('core', [(0, '#ffffff', 0.9), (1, '#ffffff', 0)])
    b = ''
    wedges = ''
    for i in range(16):
        a0 = math.radians(i * 22.5 - 5)
        a1 = math.radians(i * 22.5 + 5)
        wedges += P(poly_d([(c, c), (c + 300 * math.cos(a0), c + 300 * math.sin(a0)), (c + 300 * math.cos(a1), c + 300 * math.sin(a1))]), fill='url(#fade)')
    b += wedges
    b += C(c, c, 110, fill='url(#core)')
    write('screens/chest_rays', W, W, b, defs=defs, comment='light rays behind an opened chest (rotated at run time)')
    W = 64; c = 32
    b = P(diamond4_d(c, c, 30, 0.24), fill='#ffe27a', stroke='#b8860b', sw=3)
    b += P(diamond4_d(c, c, 14, 0.3), fill='#ffffff')
    write('screens/chest_star', W, W, b, comment='sparkle star around an opened chest')

def skull(gold):
    w, h = 124, 136
    if gold:
        f, d, l = '#ffc83d', '#8a6206', '#fff0b3'
    else:
        f, d, l = '#f4efe6', INK, '#ffffff'
    b = ''
    if gold:
        defs = rad('g', [(0, '#ffe27a', 0.7), (1, '#ffc83d', 0)])
        b += C(62, 66, 62, fill='url(#g)')
    else:
        defs = ''
    s = ("M62,8 C96,8 114,32 114,60 C114,78 106,88 98,94 L98,112 C98,120 90,124 84,124 L40,124 C34,124 26,120 26,112 L26,94 "
         "C18,88 10,78 10,60 C10,32 28,8 62,8 Z")
    b += P(s, fill=f, stroke=INK, sw=4.5)
    b += P("M24,50 C26,30 42,18 60,16", stroke=l, sw=6, extra='opacity="0.8"')
    b += P("M26,64 C26,54 34,50 44,50 C54,50 56,58 54,66 C52,76 42,80 36,80 C30,80 26,74 26,64 Z", fill=INK)
    b += P("M98,64 C98,54 90,50 80,50 C70,50 68,58 70,66 C72,76 82,80 88,80 C94,80 98,74 98,64 Z", fill=INK)
    b += P("M62,84 L54,98 L70,98 Z", fill=INK)
    for x in (44, 56, 68, 80):
        b += P(f"M{x},108 L{x},122", stroke=d if gold else INK, sw=3.5)
    b += P("M32,104 L92,104", stroke=d if gold else INK, sw=3)
    if gold:
        b += P(diamond4_d(104, 22, 10), fill='#ffffff')
        b += C(36, 63, 4, fill='#ff9a3c') + C(88, 63, 4, fill='#ff9a3c')
    write('screens/skull_gold' if gold else 'screens/skull', w, h, b, defs=defs, comment='gold skull (best score)' if gold else 'skull (defeat)')

def day_card():
    w, h = 180, 224
    b = R(4, 10, 172, 210, 18, fill='#000000', extra='fill-opacity="0.25"')
    b += R(4, 4, 172, 210, 18, fill='#f4efe6', stroke=INK, sw=4)
    b += P("M6,52 L6,22 A16,16 0 0 1 22,6 L158,6 A16,16 0 0 1 174,22 L174,52 Z", fill='#1fa3a8')
    b += R(14, 12, 152, 10, 5, fill='#7fe0e0', extra='opacity="0.7"')
    b += P("M6,52 L174,52", stroke=INK, sw=4)
    b += R(16, 64, 148, 136, 12, fill='#d9d0bf')
    b += R(4, 4, 172, 210, 18, fill='none', stroke=INK, sw=4)
    write('screens/day_card', w, h, b, border='40 60 40 40', comment='daily-reward day card: the day number goes in the teal band, the chest in the inset')

def make():
    title(); chest(); skull(False); skull(True); day_card()
