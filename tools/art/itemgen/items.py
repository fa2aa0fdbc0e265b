from common import *
from staffs import WOOD, LEATHER, GOLD, STEEL

def arrow():
    w, h = 124, 20; cy = 10
    b = P(f"M{n(14)},{n(cy)} L{n(100)},{n(cy)}", stroke=WOOD[1], sw=6)
    b += P(f"M{n(14)},{n(cy)} L{n(100)},{n(cy)}", stroke=WOOD[0], sw=2.5)
    # fletching
    for s in (-1, 1):
        b += P(f"M{n(6)},{n(cy+s*8)} L{n(18)},{n(cy+s*8)} L{n(32)},{n(cy+s*1.5)} L{n(14)},{n(cy+s*1.5)} Z", fill='#d97706', stroke='#8a4b04', sw=2.5)
    b += P(f"M{n(98)},{n(cy-7)} L{n(121)},{n(cy)} L{n(98)},{n(cy+7)} L{n(102)},{n(cy)} Z", fill=STEEL[0], stroke=STEEL[1], sw=3)
    b += P(f"M{n(102)},{n(cy)} L{n(119)},{n(cy)}", stroke=STEEL[2], sw=1.5)
    return w, h, b

def spear():
    w, h = 232, 26; cy = 13
    b = P(f"M{n(6)},{n(cy)} L{n(190)},{n(cy)}", stroke=WOOD[1], sw=8)
    b += P(f"M{n(6)},{n(cy)} L{n(190)},{n(cy)}", stroke=WOOD[0], sw=4)
    b += P(f"M{n(10)},{n(cy-1.5)} L{n(186)},{n(cy-1.5)}", stroke=WOOD[2], sw=1.2, extra='opacity="0.7"')
    b += P(f"M{n(182)},{n(cy)} C{n(196)},{n(cy-10)} {n(212)},{n(cy-8)} {n(229)},{n(cy)} C{n(212)},{n(cy+8)} {n(196)},{n(cy+10)} {n(182)},{n(cy)} Z", fill=STEEL[0], stroke=STEEL[1], sw=3)
    b += P(f"M{n(188)},{n(cy)} L{n(224)},{n(cy)}", stroke=STEEL[1], sw=1.5)
    b += P(f"M{n(192)},{n(cy-3)} C{n(202)},{n(cy-6)} {n(212)},{n(cy-5)} {n(220)},{n(cy-2)}", stroke=STEEL[2], sw=1.5)
    b += R(176, cy - 5, 8, 10, 2, fill='#6c7684', stroke='#3a4150', sw=2)
    # red tassel behind the blade
    b += P(f"M{n(176)},{n(cy)} C{n(168)},{n(cy+4)} {n(162)},{n(cy+10)} {n(156)},{n(cy+12)} L{n(164)},{n(cy+12)} C{n(168)},{n(cy+8)} {n(172)},{n(cy+6)} {n(176)},{n(cy+3)} Z", fill='#c0392b', stroke='#7a2018', sw=2)
    b += R(2, cy - 4, 8, 8, 2, fill='#6c7684', stroke='#3a4150', sw=2)
    return w, h, b

def stone(i):
    import random
    rnd = random.Random(7 + i)
    size = [54, 64, 76][i]
    w = h = size + 8
    c = w / 2
    k = 9 + i
    pts_ = []
    for j in range(k):
        a = 2 * math.pi * j / k + rnd.uniform(-0.15, 0.15)
        r = size / 2 * rnd.uniform(0.78, 1.0)
        pts_.append((c + r * math.cos(a), c + r * 0.88 * math.sin(a)))
    b = P(poly_d(pts_), fill='#8a8276', stroke='#4f4a43', sw=3.5)
    # lit top-left facet and shaded bottom-right
    top = [pts_[j] for j in range(k) if math.pi < (2 * math.pi * j / k) < 1.9 * math.pi]
    b += P(poly_d([(c - size * 0.05, c - size * 0.05)] + top), fill='#b3ab9e', extra='opacity="0.8"')
    bot = [pts_[j] for j in range(k) if 0.05 * math.pi < (2 * math.pi * j / k) < 0.8 * math.pi]
    b += P(poly_d([(c + size * 0.05, c + size * 0.08)] + bot), fill='#6a6358', extra='opacity="0.8"')
    b += P(poly_d(pts_), fill='none', stroke='#4f4a43', sw=3.5)
    b += P(f"M{n(c-size*0.15)},{n(c-size*0.05)} l{n(size*0.12)},{n(size*0.1)} l{n(-size*0.03)},{n(size*0.14)}", stroke='#4f4a43', sw=2)
    b += C(c + size * 0.18, c - size * 0.18, size * 0.05, fill='#6a6358')
    return w, h, b

def wood_log():
    w, h = 128, 44
    f, d, l = '#9a6a3a', '#5a3a1c', '#c4925c'
    b = P(f"M{n(14)},{n(6)} L{n(108)},{n(6)} A12,16 0 0 1 {n(108)},{n(38)} L{n(14)},{n(38)} A12,16 0 0 1 {n(14)},{n(6)} Z", fill=f, stroke=d, sw=3.5)
    for y, x0, x1 in ((14, 20, 60), (22, 44, 96), (30, 18, 70), (16, 76, 102)):
        b += P(f"M{n(x0)},{n(y)} L{n(x1)},{n(y)}", stroke=d, sw=2, extra='opacity="0.7"')
    b += P(f"M{n(16)},{n(10)} L{n(104)},{n(10)}", stroke=l, sw=2, extra='opacity="0.7"')
    b += E(108, 22, 11, 15, fill='#e0b57a', stroke=d, sw=3.5)
    b += E(108, 22, 6.5, 9, fill='none', stroke='#a8743f', sw=2)
    b += E(108, 22, 2.5, 3.5, fill='#a8743f')
    # a twig with a leaf
    b += P(f"M{n(50)},{n(7)} L{n(42)},{n(1)}", stroke=d, sw=4)
    b += P(f"M{n(42)},{n(1)} q6,-1 10,3 q-6,2 -10,-3 Z", fill='#6aa84f', stroke='#2f6a22', sw=1.5)
    return w, h, b

# --- helmets: head circle diameter 56 centred at the pivot ---
HR = 28

def helmet(name):
    if name == 'leather':
        w, h, cx, cy = 72, 56, 36, 40
        f, d = LEATHER
        b = P(f"M{n(cx-HR-3)},{n(cy-2)} C{n(cx-HR-3)},{n(cy-HR*1.3)} {n(cx+HR+3)},{n(cy-HR*1.3)} {n(cx+HR+3)},{n(cy-2)} Z", fill=f, stroke=d, sw=3.5)
        b += P(f"M{n(cx-HR-4)},{n(cy-4)} L{n(cx+HR+4)},{n(cy-4)} L{n(cx+HR+4)},{n(cy+3)} L{n(cx-HR-4)},{n(cy+3)} Z", fill='#6b4226', stroke=d, sw=3)
        b += P(f"M{n(cx)},{n(cy-HR+0)} L{n(cx)},{n(cy-5)}", stroke=d, sw=2, extra='stroke-dasharray="3 3"')
        b += P(f"M{n(cx-18)},{n(cy-18)} C{n(cx-12)},{n(cy-24)} {n(cx-4)},{n(cy-26)} {n(cx+2)},{n(cy-26)}", stroke='#b98a5e', sw=3, extra='opacity="0.8"')
        for x in range(-24, 26, 8):
            b += C(cx + x, cy - 0.5, 1.5, fill='#d9c29a')
    elif name == 'iron':
        w, h, cx, cy = 84, 60, 42, 42
        f, d, l = STEEL
        b = P(f"M{n(cx-HR)},{n(cy-4)} C{n(cx-HR)},{n(cy-HR*1.35)} {n(cx+HR)},{n(cy-HR*1.35)} {n(cx+HR)},{n(cy-4)} Z", fill=f, stroke=d, sw=3.5)
        b += P(f"M{n(cx-HR-12)},{n(cy-2)} C{n(cx-HR)},{n(cy-8)} {n(cx+HR)},{n(cy-8)} {n(cx+HR+12)},{n(cy-2)} C{n(cx+HR)},{n(cy+4)} {n(cx-HR)},{n(cy+4)} {n(cx-HR-12)},{n(cy-2)} Z", fill=f, stroke=d, sw=3.5)
        b += P(f"M{n(cx)},{n(cy-HR-1)} L{n(cx)},{n(cy-6)}", stroke=d, sw=3)
        b += P(f"M{n(cx-17)},{n(cy-17)} C{n(cx-12)},{n(cy-23)} {n(cx-6)},{n(cy-25)} {n(cx-2)},{n(cy-25)}", stroke=l, sw=3.5)
        for x in (-18, -6, 6, 18):
            b += C(cx + x, cy - 2, 1.8, fill=d)
    elif name == 'knight':
        w, h, cx, cy = 76, 96, 38, 62
        f, d, l = STEEL
        # plume first
        b = P(f"M{n(cx-2)},{n(cy-HR-2)} C{n(cx-6)},{n(cy-HR-24)} {n(cx-26)},{n(cy-HR-30)} {n(cx-34)},{n(cy-HR-18)} C{n(cx-24)},{n(cy-HR-20)} {n(cx-16)},{n(cy-HR-12)} {n(cx-14)},{n(cy-HR-2)} Z", fill='#b3262e', stroke='#6b151b', sw=3)
        b += P(f"M{n(cx-HR-1)},{n(cy+HR-2)} L{n(cx-HR-1)},{n(cy-6)} C{n(cx-HR-1)},{n(cy-HR*1.25)} {n(cx+HR+1)},{n(cy-HR*1.25)} {n(cx+HR+1)},{n(cy-6)} L{n(cx+HR+1)},{n(cy+HR-2)} C{n(cx+10)},{n(cy+HR+2)} {n(cx-10)},{n(cy+HR+2)} {n(cx-HR-1)},{n(cy+HR-2)} Z", fill=f, stroke=d, sw=3.5)
        # visor slit toward the facing side (+x)
        b += P(f"M{n(cx-2)},{n(cy-3)} L{n(cx+HR-2)},{n(cy-3)}", stroke=INK, sw=6)
        b += P(f"M{n(cx+6)},{n(cy+8)} L{n(cx+HR-4)},{n(cy+8)}", stroke=INK, sw=2.5)
        b += P(f"M{n(cx+6)},{n(cy+14)} L{n(cx+HR-6)},{n(cy+14)}", stroke=INK, sw=2.5)
        b += P(f"M{n(cx)},{n(cy-HR-1)} L{n(cx)},{n(cy+HR)}", stroke=d, sw=2.5)
        b += P(f"M{n(cx-HR+6)},{n(cy-10)} C{n(cx-HR+8)},{n(cy-20)} {n(cx-10)},{n(cy-27)} {n(cx-4)},{n(cy-27)}", stroke=l, sw=3.5)
        b += P(f"M{n(cx-HR+6)},{n(cy+2)} L{n(cx-HR+6)},{n(cy+18)}", stroke=l, sw=3, extra='opacity="0.8"')
    elif name == 'horned':
        w, h, cx, cy = 116, 76, 58, 56
        f, d, l = STEEL
        for s in (-1, 1):
            b_h = (f"M{n(cx+s*20)},{n(cy-14)} C{n(cx+s*38)},{n(cy-14)} {n(cx+s*50)},{n(cy-30)} {n(cx+s*54)},{n(cy-52)} "
                   f"C{n(cx+s*42)},{n(cy-36)} {n(cx+s*34)},{n(cy-30)} {n(cx+s*22)},{n(cy-28)} Z")
            if s == -1: b = ''
            b += P(b_h, fill='#e8dcc0', stroke='#8c7f63', sw=3.5)
            b += P(f"M{n(cx+s*36)},{n(cy-18)} L{n(cx+s*33)},{n(cy-28)}", stroke='#8c7f63', sw=2)
            b += P(f"M{n(cx+s*44)},{n(cy-26)} L{n(cx+s*39)},{n(cy-33)}", stroke='#8c7f63', sw=2)
        b += P(f"M{n(cx-HR)},{n(cy-2)} C{n(cx-HR)},{n(cy-HR*1.35)} {n(cx+HR)},{n(cy-HR*1.35)} {n(cx+HR)},{n(cy-2)} Z", fill='#9aa3b0', stroke=d, sw=3.5)
        b += R(cx - HR - 3, cy - 7, 2 * HR + 6, 9, 4, fill='#8a5a35', stroke='#4d2f19', sw=3)
        b += P(f"M{n(cx)},{n(cy-7)} L{n(cx)},{n(cy+12)}", stroke=d, sw=8)
        b += P(f"M{n(cx)},{n(cy-7)} L{n(cx)},{n(cy+12)}", stroke=f, sw=3.5)
        b += P(f"M{n(cx-17)},{n(cy-16)} C{n(cx-12)},{n(cy-23)} {n(cx-6)},{n(cy-26)} {n(cx-2)},{n(cy-26)}", stroke=l, sw=3.5)
        for x in (-20, -10, 10, 20):
            b += C(cx + x, cy - 2.5, 1.6, fill='#d9c29a')
    elif name == 'wizard':
        w, h, cx, cy = 104, 120, 50, 96
        f, d, l = '#2f6fd6', '#1c418a', '#7fb0ff'
        b = P(f"M{n(cx-HR+2)},{n(cy-8)} C{n(cx-14)},{n(cy-40)} {n(cx-2)},{n(cy-70)} {n(cx+6)},{n(cy-82)} C{n(cx+20)},{n(cy-92)} {n(cx+38)},{n(cy-88)} {n(cx+48)},{n(cy-76)} C{n(cx+34)},{n(cy-80)} {n(cx+24)},{n(cy-74)} {n(cx+20)},{n(cy-62)} C{n(cx+18)},{n(cy-40)} {n(cx+HR-4)},{n(cy-20)} {n(cx+HR-2)},{n(cy-8)} Z", fill=f, stroke=d, sw=3.5)
        b += E(cx, cy - 6, HR + 20, 9, fill=f, stroke=d, sw=3.5)
        b += P(f"M{n(cx-HR+1)},{n(cy-12)} C{n(cx-10)},{n(cy-18)} {n(cx+10)},{n(cy-18)} {n(cx+HR-3)},{n(cy-12)} L{n(cx+HR-2)},{n(cy-6)} C{n(cx+10)},{n(cy-11)} {n(cx-10)},{n(cy-11)} {n(cx-HR+1)},{n(cy-6)} Z", fill='#ffc83d', stroke='#b8860b', sw=2.5)
        b += P(star_d(cx - 4, cy - 40, 7, 3, 5), fill='#ffc83d', stroke='#b8860b', sw=1.5)
        b += P(diamond4_d(cx + 10, cy - 62, 5), fill='#fff0b3')
        b += C(cx + 8, cy - 28, 2.5, fill='#fff0b3')
        b += P(f"M{n(cx-14)},{n(cy-22)} C{n(cx-10)},{n(cy-44)} {n(cx-2)},{n(cy-62)} {n(cx+4)},{n(cy-74)}", stroke=l, sw=3, extra='opacity="0.7"')
        b += C(cx + 48, cy - 76, 5, fill='#ffc83d', stroke='#b8860b', sw=2.5)
    elif name == 'crown':
        w, h, cx, cy = 72, 64, 36, 52
        f, d, l = GOLD
        pts_ = [(cx - 26, cy - 10), (cx - 30, cy - 40), (cx - 15, cy - 24), (cx, cy - 46), (cx + 15, cy - 24), (cx + 30, cy - 40), (cx + 26, cy - 10)]
        b = P(poly_d(pts_), fill=f, stroke=d, sw=3.5)
        b += R(cx - 28, cy - 14, 56, 12, 4, fill=f, stroke=d, sw=3.5)
        for (x, y) in ((cx - 30, cy - 40), (cx, cy - 46), (cx + 30, cy - 40)):
            b += C(x, y, 4, fill='#fff0b3', stroke=d, sw=2.5)
        b += gem(cx, cy - 8, 4.5, '#e0303a', '#7a0a20', '#ff9aa0') if False else P(poly_d([(cx, cy - 14), (cx + 5, cy - 8), (cx, cy - 2), (cx - 5, cy - 8)]), fill='#e0303a', stroke='#7a0a20', sw=2)
        b += C(cx - 16, cy - 8, 3.5, fill='#2f6fd6', stroke='#1c418a', sw=2)
        b += C(cx + 16, cy - 8, 3.5, fill='#1fa3a8', stroke='#12696e', sw=2)
        b += P(f"M{n(cx-22)},{n(cy-18)} L{n(cx-25)},{n(cy-33)}", stroke=l, sw=2.5)
        b += P(f"M{n(cx-4)},{n(cy-22)} L{n(cx-1)},{n(cy-38)}", stroke=l, sw=2.5)
    return w, h, cx, cy, b

# --- armour: human torso 80 long (neck to hips), shoulders 8 below the neck; limbs hang down from their joint ---
SETS = {
    'leather': dict(f='#8a5a35', d='#4d2f19', l='#b98a5e', trim='#6b4226', stud='#d9c29a', arms=True),
    'iron':    dict(f='#b8c0cc', d='#4f5866', l='#eef2f7', trim='#8d96a6', stud='#6c7684', arms=True),
    'gold':    dict(f='#ffc83d', d='#b8860b', l='#fff0b3', trim='#b3262e', stud='#fff0b3', arms=True),
    'crystal': dict(f='#9fdcf5', d='#2f6fa8', l='#ffffff', trim='#7a8cff', stud='#ffffff', arms=True),
    'bronze':  dict(f='#c98a4b', d='#6e4420', l='#f0c08a', trim='#1fa3a8', stud='#f0c08a', arms=False),
}

def torso(s):
    w, h = 40, 92
    cx, neck = 20, 4
    f, d, l = s['f'], s['d'], s['l']
    body = (f"M{n(cx-17)},{n(neck+10)} C{n(cx-12)},{n(neck+6)} {n(cx-7)},{n(neck+5)} {n(cx-5)},{n(neck+4)} "
            f"C{n(cx-2)},{n(neck+9)} {n(cx+2)},{n(neck+9)} {n(cx+5)},{n(neck+4)} "
            f"C{n(cx+7)},{n(neck+5)} {n(cx+12)},{n(neck+6)} {n(cx+17)},{n(neck+10)} "
            f"L{n(cx+15)},{n(neck+40)} L{n(cx+13)},{n(neck+66)} L{n(cx-13)},{n(neck+66)} L{n(cx-15)},{n(neck+40)} Z")
    b = P(body, fill=f, stroke=d, sw=3.5)
    # centre ridge and lit left side
    b += P(f"M{n(cx)},{n(neck+10)} L{n(cx)},{n(neck+62)}", stroke=d, sw=2, extra='opacity="0.6"')
    b += P(f"M{n(cx-11)},{n(neck+14)} C{n(cx-12)},{n(neck+30)} {n(cx-11)},{n(neck+46)} {n(cx-9)},{n(neck+60)}", stroke=l, sw=3, extra='opacity="0.8"')
    b += P(f"M{n(cx-14)},{n(neck+38)} C{n(cx-4)},{n(neck+42)} {n(cx+4)},{n(neck+42)} {n(cx+14)},{n(neck+38)}", stroke=d, sw=2, extra='opacity="0.6"')
    # belt and tassets
    b += R(cx - 15, neck + 62, 30, 8, 3, fill=s['trim'], stroke=d, sw=3)
    b += R(cx - 3, neck + 63, 6, 6, 1, fill=s['stud'], stroke=d, sw=1.5)
    for x in (cx - 14, cx + 1):
        b += P(f"M{n(x)},{n(neck+70)} L{n(x+13)},{n(neck+70)} L{n(x+12)},{n(neck+84)} L{n(x+1)},{n(neck+84)} Z", fill=f, stroke=d, sw=3)
    for (x, y) in ((cx - 9, neck + 18), (cx + 9, neck + 18)):
        b += C(x, y, 1.8, fill=s['stud'])
    return w, h, f"0.5 {neck/h:.3f}", b

def upper_arm(s):
    # joint at the shoulder, elbow 42 below
    w, h = 28, 42
    cx, j = 14, 8
    f, d, l = s['f'], s['d'], s['l']
    b = P(f"M{n(cx-8)},{n(j+10)} L{n(cx-7)},{n(j+30)} L{n(cx+7)},{n(j+30)} L{n(cx+8)},{n(j+10)} Z", fill=s['trim'], stroke=d, sw=3)
    b += P(f"M{n(cx-12)},{n(j+14)} C{n(cx-13)},{n(j-6)} {n(cx+13)},{n(j-6)} {n(cx+12)},{n(j+14)} C{n(cx+6)},{n(j+10)} {n(cx-6)},{n(j+10)} {n(cx-12)},{n(j+14)} Z", fill=f, stroke=d, sw=3.5)
    b += P(f"M{n(cx-7)},{n(j+2)} C{n(cx-4)},{n(j-2)} {n(cx)},{n(j-3)} {n(cx+3)},{n(j-3)}", stroke=l, sw=2.5)
    b += C(cx, j + 6, 1.8, fill=s['stud'])
    return w, h, f"0.5 {j/h:.3f}", b

def lower_arm(s):
    w, h = 22, 40
    cx, j = 11, 3
    f, d, l = s['f'], s['d'], s['l']
    b = P(f"M{n(cx-7)},{n(j+8)} L{n(cx-6)},{n(j+34)} L{n(cx+6)},{n(j+34)} L{n(cx+7)},{n(j+8)} Z", fill=f, stroke=d, sw=3.5)
    b += P(f"M{n(cx-7)},{n(j+8)} L{n(cx+7)},{n(j+8)}", stroke=s['trim'], sw=3)
    b += P(f"M{n(cx-6)},{n(j+33)} L{n(cx+6)},{n(j+33)}", stroke=s['trim'], sw=3)
    b += P(f"M{n(cx-3)},{n(j+12)} L{n(cx-3)},{n(j+29)}", stroke=l, sw=2.5, extra='opacity="0.8"')
    return w, h, f"0.5 {j/h:.3f}", b

def upper_leg(s):
    w, h = 26, 50
    cx, j = 13, 4
    f, d, l = s['f'], s['d'], s['l']
    b = P(f"M{n(cx-10)},{n(j)} L{n(cx+10)},{n(j)} L{n(cx+8)},{n(j+40)} C{n(cx+4)},{n(j+44)} {n(cx-4)},{n(j+44)} {n(cx-8)},{n(j+40)} Z", fill=f, stroke=d, sw=3.5)
    b += P(f"M{n(cx-10)},{n(j+14)} L{n(cx+10)},{n(j+14)}", stroke=d, sw=2, extra='opacity="0.6"')
    b += P(f"M{n(cx-9)},{n(j+27)} L{n(cx+9)},{n(j+27)}", stroke=d, sw=2, extra='opacity="0.6"')
    b += P(f"M{n(cx-5)},{n(j+4)} L{n(cx-4)},{n(j+38)}", stroke=l, sw=2.5, extra='opacity="0.8"')
    return w, h, f"0.5 {j/h:.3f}", b

def lower_leg(s):
    # knee at the pivot, ankle 48 below; a boot toe points forward (+x)
    w, h = 32, 66
    cx, j = 12, 10
    f, d, l = s['f'], s['d'], s['l']
    b = P(f"M{n(cx-8)},{n(j+6)} L{n(cx+8)},{n(j+6)} L{n(cx+7)},{n(j+44)} L{n(cx+18)},{n(j+46)} C{n(cx+20)},{n(j+47)} {n(cx+20)},{n(j+53)} {n(cx+17)},{n(j+53)} L{n(cx-8)},{n(j+53)} Z", fill=f, stroke=d, sw=3.5)
    b += C(cx, j + 4, 7.5, fill=f, stroke=d, sw=3)
    b += C(cx - 2, j + 2, 2.5, fill=l)
    b += P(f"M{n(cx-8)},{n(j+44)} L{n(cx+7)},{n(j+44)}", stroke=s['trim'], sw=3)
    b += P(f"M{n(cx-4)},{n(j+14)} L{n(cx-4)},{n(j+40)}", stroke=l, sw=2.5, extra='opacity="0.8"')
    return w, h, f"0.5 {j/h:.3f}", b

def shield(name):
    if name.startswith('iron'):
        w, h = 72, 100
        f, d, l = STEEL
        cx = 36
        out = f"M{n(cx)},{n(4)} C{n(cx+18)},{n(10)} {n(cx+28)},{n(8)} {n(cx+32)},{n(6)} C{n(cx+34)},{n(40)} {n(cx+24)},{n(76)} {n(cx)},{n(96)} C{n(cx-24)},{n(76)} {n(cx-34)},{n(40)} {n(cx-32)},{n(6)} C{n(cx-28)},{n(8)} {n(cx-18)},{n(10)} {n(cx)},{n(4)} Z"
        b = P(out, fill=f, stroke=d, sw=4)
        inner = f"M{n(cx)},{n(12)} C{n(cx+14)},{n(17)} {n(cx+20)},{n(16)} {n(cx+24)},{n(14)} C{n(cx+25)},{n(42)} {n(cx+18)},{n(70)} {n(cx)},{n(86)} C{n(cx-18)},{n(70)} {n(cx-25)},{n(42)} {n(cx-24)},{n(14)} C{n(cx-20)},{n(16)} {n(cx-14)},{n(17)} {n(cx)},{n(12)} Z"
        b += P(inner, fill='#b3262e', stroke='#6b151b', sw=3)
        b += P(f"M{n(cx)},{n(14)} L{n(cx)},{n(84)} M{n(cx-22)},{n(36)} L{n(cx+22)},{n(36)}", stroke='#ffc83d', sw=6)
        b += P(f"M{n(cx-27)},{n(12)} C{n(cx-27)},{n(40)} {n(cx-20)},{n(64)} {n(cx-8)},{n(82)}", stroke=l, sw=3, extra='opacity="0.8"')
        for (x, y) in ((cx - 26, 10), (cx + 26, 10), (cx, 91)):
            b += C(x, y, 2.2, fill=d)
        if name.endswith('cracked'):
            cr = f"M{n(cx+30)},{n(20)} L{n(cx+16)},{n(30)} L{n(cx+20)},{n(40)} L{n(cx+4)},{n(52)} L{n(cx+8)},{n(62)} L{n(cx-6)},{n(72)} M{n(cx+16)},{n(30)} L{n(cx+24)},{n(44)} M{n(cx+4)},{n(52)} L{n(cx-8)},{n(48)}"
            b += P(cr, stroke=INK, sw=4) + P(cr, stroke='#eef2f7', sw=1.2, extra='opacity="0.6" transform="translate(-1.5 -1)"')
            b += P(f"M{n(cx+33)},{n(6)} L{n(cx+30)},{n(20)} L{n(cx+24)},{n(12)} Z", fill='#6c7684', stroke=INK, sw=2.5)
    else:
        w, h = 88, 88
        c = 44
        f, d, l = WOOD
        b = C(c, c, 40, fill=f, stroke='#3a2614', sw=4)
        b += f'  <clipPath id="p"><circle cx="{c}" cy="{c}" r="36"/></clipPath>\n'
        planks = ''
        for x in (-24, -8, 8, 24):
            planks += P(f"M{n(c+x)},{n(0)} L{n(c+x)},{n(88)}", stroke=d, sw=2.5)
        for (x, y0) in ((-16, 20), (0, 54), (16, 28), (-30, 60), (30, 56)):
            planks += P(f"M{n(c+x-3)},{n(y0)} L{n(c+x+3)},{n(y0)}", stroke=d, sw=1.5, extra='opacity="0.6"')
        b += G(planks, extra='clip-path="url(#p)"')
        b += C(c, c, 38, fill='none', stroke='#6c7684', sw=6)
        b += C(c, c, 38, fill='none', stroke='#3a4150', sw=1.5, extra='opacity="0.6"')
        b += C(c, c, 11, fill='#b8c0cc', stroke='#6c7684', sw=3.5)
        b += C(c - 3, c - 3, 3.5, fill='#eef2f7')
        for i in range(8):
            a = math.radians(i * 45 + 22.5)
            b += C(c + 38 * math.cos(a), c + 38 * math.sin(a), 2, fill='#3a4150')
        b += P(f"M{n(c-30)},{n(c-20)} A36,36 0 0 1 {n(c-10)},{n(c-34)}", stroke='#eef2f7', sw=2.5, extra='opacity="0.7"')
        if name.endswith('cracked'):
            cr = f"M{n(c+34)},{n(c-18)} L{n(c+20)},{n(c-10)} L{n(c+22)},{n(c+2)} L{n(c+10)},{n(c+10)} L{n(c+14)},{n(c+22)} L{n(c+4)},{n(c+36)} M{n(c+20)},{n(c-10)} L{n(c+12)},{n(c-22)} M{n(c+22)},{n(c+2)} L{n(c+32)},{n(c+8)}"
            b += P(cr, stroke=INK, sw=4) + P(cr, stroke='#d9a66c', sw=1.2, extra='opacity="0.7" transform="translate(-1.5 -1)"')
            # a chunk missing from the rim
            b += P(f"M{n(c+36)},{n(c-22)} L{n(c+28)},{n(c-14)} L{n(c+34)},{n(c-4)} L{n(c+41)},{n(c-8)} A41,41 0 0 0 {n(c+36)},{n(c-22)} Z", fill='#1b1b24', extra='opacity="0.85"')
    return w, h, b

def splinter():
    w, h = 40, 18
    f, d, l = WOOD
    pts_ = [(3, 10), (10, 5), (22, 3), (30, 1), (37, 6), (33, 9), (36, 14), (24, 15), (14, 13), (6, 15)]
    b = P(poly_d(pts_), fill=f, stroke='#3a2614', sw=3)
    b += P(f"M{n(9)},{n(9)} L{n(30)},{n(6)} M{n(14)},{n(12)} L{n(26)},{n(11)}", stroke=d, sw=1.5)
    b += P(f"M{n(12)},{n(6)} L{n(24)},{n(4.5)}", stroke=l, sw=1.5)
    return w, h, b

def make():
    w, h, b = arrow(); write('items/projectiles/arrow', w, h, b, comment='enemy arrow; points right (+x), pivot at the centre')
    w, h, b = spear(); write('items/projectiles/spear', w, h, b, comment='thrown spear; points right (+x), pivot at the centre')
    for i in range(3):
        w, h, b = stone(i); write(f'items/projectiles/golem_stone_{i+1}', w, h, b, comment='stone thrown by the golem')
    w, h, b = wood_log(); write('items/projectiles/wood_log', w, h, b, comment='log thrown by the wooden golem')
    for name in ('leather', 'iron', 'knight', 'horned', 'wizard', 'crown'):
        w, h, cx, cy, b = helmet(name)
        write(f'items/helmets/helmet_{name}', w, h, b, pivot=f"{cx/w:.3f} {cy/h:.3f}",
              comment=f'helmet; pivot at the centre of the 56-unit head circle ({cx}, {cy})')
    for set_, s in SETS.items():
        parts = [('torso', torso, 'torso plate; pivot at the neck, hips 80 below'),
                 ('upper_arm', upper_arm, 'pauldron; pivot at the shoulder, elbow 42 below'),
                 ('lower_arm', lower_arm, 'bracer; pivot at the elbow, wrist 40 below'),
                 ('upper_leg', upper_leg, 'thigh guard; pivot at the hip, knee 50 below'),
                 ('lower_leg', lower_leg, 'greave and boot; pivot at the knee, ankle 48 below')]
        for part, fn, desc in parts:
            if not s['arms'] and 'arm' in part: continue
            w, h, piv, b = fn(s)
            write(f'items/armor/armor_{set_}_{part}', w, h, b, pivot=piv, comment=f'{set_} set {desc}')
    for name in ('iron', 'iron_cracked', 'wood', 'wood_cracked'):
        w, h, b = shield(name)
        write(f'items/shields/shield_{name}', w, h, b, comment='shield held in front of the torso; pivot at its centre')
    w, h, b = splinter(); write('items/shields/shield_wood_part', w, h, b, comment='splinter knocked off a wooden shield')
