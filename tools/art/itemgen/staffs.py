from common import *

W, H = 64, 210
CX = 32
GRIP = 168  # grip point, pivot
PIV = f"0.5 {GRIP/H:.3f}"
BALL_Y = 24

def shaft(y0, y1, w, fill, dark, light, bend=0.0):
    hw = w / 2
    # slightly tapered shaft, wider at the top
    d = (f"M{n(CX-hw)},{n(y0)} C{n(CX-hw+bend)},{n((y0+y1)/2)} {n(CX-hw*0.8-bend)},{n(y1-20)} {n(CX-hw*0.8)},{n(y1)} "
         f"L{n(CX+hw*0.8)},{n(y1)} C{n(CX+hw*0.8-bend)},{n(y1-20)} {n(CX+hw+bend)},{n((y0+y1)/2)} {n(CX+hw)},{n(y0)} Z")
    b = P(d, fill=fill, stroke=dark, sw=3.5)
    b += P(f"M{n(CX-hw*0.35)},{n(y0+4)} C{n(CX-hw*0.35+bend)},{n((y0+y1)/2)} {n(CX-hw*0.3-bend)},{n(y1-20)} {n(CX-hw*0.3)},{n(y1-4)}", stroke=light, sw=2, extra='opacity="0.7"')
    return b

def grip(y, fill, dark, bands=3):
    b = ''
    for i in range(bands):
        yy = y - 12 + i * 8
        b += R(CX - 7, yy, 14, 6, 3, fill=fill, stroke=dark, sw=2.5)
    return b

def butt(y, fill, dark):
    return P(f"M{n(CX-6)},{n(y-8)} L{n(CX+6)},{n(y-8)} L{n(CX+4)},{n(y)} L{n(CX-4)},{n(y)} Z", fill=fill, stroke=dark, sw=3)

def gem(cx, cy, r, fill, dark, light):
    b = P(poly_d([(cx, cy - r * 1.3), (cx + r, cy), (cx, cy + r * 1.3), (cx - r, cy)]), fill=fill, stroke=dark, sw=3)
    b += P(poly_d([(cx, cy - r * 1.3), (cx - r, cy), (cx - r * 0.2, cy)]), fill=light, extra='opacity="0.7"')
    return b

WOOD = ('#a8743f', '#5e3b1a', '#d9a66c')
LEATHER = ('#8a5a35', '#4d2f19')
GOLD = ('#ffc83d', '#b8860b', '#fff0b3')
STEEL = ('#b8c0cc', '#6c7684', '#eef2f7')

def staff_oak():
    f, d, l = WOOD
    b = shaft(40, 205, 10, f, d, l, bend=3)
    # two curling prongs cradle the ball
    b += P(f"M{n(CX-4)},{n(46)} C{n(CX-16)},{n(36)} {n(CX-20)},{n(20)} {n(CX-10)},{n(8)} C{n(CX-6)},{n(4)} {n(CX-2)},{n(8)} {n(CX-6)},{n(12)}", stroke=d, sw=10)
    b += P(f"M{n(CX-4)},{n(46)} C{n(CX-16)},{n(36)} {n(CX-20)},{n(20)} {n(CX-10)},{n(8)} C{n(CX-6)},{n(4)} {n(CX-2)},{n(8)} {n(CX-6)},{n(12)}", stroke=f, sw=4.5)
    b += P(f"M{n(CX+4)},{n(46)} C{n(CX+18)},{n(38)} {n(CX+20)},{n(22)} {n(CX+12)},{n(12)}", stroke=d, sw=10)
    b += P(f"M{n(CX+4)},{n(46)} C{n(CX+18)},{n(38)} {n(CX+20)},{n(22)} {n(CX+12)},{n(12)}", stroke=f, sw=4.5)
    # leaves
    for (x, y, a) in [(CX + 16, 14, -30), (CX + 22, 26, 20), (CX - 19, 30, 200)]:
        b += P(f"M{n(x)},{n(y)} q8,-10 18,-2 q-8,10 -18,2 Z", fill='#6aa84f', stroke='#2f6a22', sw=2.5, extra=f'transform="rotate({a} {n(x)} {n(y)})"')
    # knots
    b += E(CX + 1, 96, 2.5, 4, fill=d)
    b += E(CX - 1, 128, 2, 3, fill=d)
    b += grip(GRIP, *LEATHER)
    return b

def staff_crystal():
    f, d, l = STEEL
    b = shaft(44, 205, 8, '#8d96a6', '#4f5866', '#d5dbe4')
    # claw holding the crystal
    for s in (-1, 1):
        b += P(f"M{n(CX)},{n(50)} C{n(CX+s*16)},{n(46)} {n(CX+s*16)},{n(30)} {n(CX+s*10)},{n(20)}", stroke='#4f5866', sw=8)
        b += P(f"M{n(CX)},{n(50)} C{n(CX+s*16)},{n(46)} {n(CX+s*16)},{n(30)} {n(CX+s*10)},{n(20)}", stroke=f, sw=3.5)
    cr = [(CX, 2), (CX + 11, 18), (CX + 8, 40), (CX, 46), (CX - 8, 40), (CX - 11, 18)]
    b += P(poly_d(cr), fill='#7a8cff', stroke='#2c3a9e', sw=3.5)
    b += P(poly_d([(CX, 2), (CX - 11, 18), (CX - 8, 40), (CX - 2, 24)]), fill='#c9d2ff', extra='opacity="0.85"')
    b += P(poly_d([(CX, 2), (CX + 11, 18), (CX + 2, 24)]), fill='#ffffff', extra='opacity="0.55"')
    b += P(f"M{n(CX-2)},{n(24)} L{n(CX)},{n(46)}", stroke='#2c3a9e', sw=1.5, extra='opacity="0.5"')
    b += R(CX - 8, 52, 16, 6, 3, fill=f, stroke='#4f5866', sw=2.5)
    b += grip(GRIP, '#3a4a8a', '#1f2a5a')
    b += butt(205, f, '#4f5866')
    return b

def staff_bone():
    f, d, l = '#e8dcc0', '#8c7f63', '#fffaf0'
    b = shaft(44, 204, 9, f, d, l)
    for y in (70, 100, 130, 190):
        b += E(CX, y, 7.5, 4, fill=f, stroke=d, sw=2.5)
    # skull
    b += P(f"M{n(CX-16)},{n(22)} C{n(CX-16)},{n(4)} {n(CX+16)},{n(4)} {n(CX+16)},{n(22)} C{n(CX+16)},{n(30)} {n(CX+12)},{n(32)} {n(CX+10)},{n(34)} L{n(CX+10)},{n(42)} L{n(CX-10)},{n(42)} L{n(CX-10)},{n(34)} C{n(CX-12)},{n(32)} {n(CX-16)},{n(30)} {n(CX-16)},{n(22)} Z", fill=f, stroke=d, sw=3.5)
    b += E(CX - 6.5, 22, 5, 5.5, fill=INK)
    b += E(CX + 6.5, 22, 5, 5.5, fill=INK)
    b += C(CX - 5.5, 21, 1.6, fill='#8fe9ff')
    b += C(CX + 7.5, 21, 1.6, fill='#8fe9ff')
    b += P(f"M{n(CX)},{n(28)} L{n(CX-2)},{n(32)} L{n(CX+2)},{n(32)} Z", fill=INK)
    for x in (-5, 0, 5):
        b += P(f"M{n(CX+x)},{n(36)} L{n(CX+x)},{n(41)}", stroke=d, sw=1.8)
    b += P(f"M{n(CX-10)},{n(12)} C{n(CX-6)},{n(8)} {n(CX)},{n(7)} {n(CX+3)},{n(8)}", stroke=l, sw=2.5, extra='opacity="0.9"')
    b += grip(GRIP, '#5a3a2a', '#2e1c12')
    return b

def staff_gold():
    f, d, l = GOLD
    b = shaft(46, 204, 8, f, d, l)
    for y in (80, 120):
        b += R(CX - 7, y, 14, 6, 3, fill=f, stroke=d, sw=2.5)
    # sun ring around the ball spot, with rays
    for i in range(8):
        a = math.radians(-90 + i * 45)
        x1, y1 = CX + 20 * math.cos(a), BALL_Y + 20 * math.sin(a)
        x2, y2 = CX + 28 * math.cos(a), BALL_Y + 28 * math.sin(a)
        if i == 4: continue
        b += P(f"M{n(x1)},{n(y1)} L{n(x2)},{n(y2)}", stroke=d, sw=7)
        b += P(f"M{n(x1)},{n(y1)} L{n(x2)},{n(y2)}", stroke=f, sw=3)
    b += C(CX, BALL_Y, 17, fill='none', stroke=d, sw=9)
    b += C(CX, BALL_Y, 17, fill='none', stroke=f, sw=4)
    b += P(f"M{n(CX-13)},{n(BALL_Y-10)} A17,17 0 0 1 {n(CX+4)},{n(BALL_Y-16.5)}", stroke=l, sw=2, extra='opacity="0.9"')
    b += gem(CX, 44, 6, '#e0303a', '#7a0a20', '#ff9aa0')
    b += grip(GRIP, '#7a1f2a', '#3e0c14')
    b += butt(204, f, d)
    return b

def staff_ice():
    f, d, l = '#bfefff', '#3b9cc4', '#ffffff'
    b = shaft(44, 205, 9, f, d, l)
    # icicle rings down the shaft
    for y in (90, 140):
        b += P(f"M{n(CX-7)},{n(y)} L{n(CX+7)},{n(y)} L{n(CX+3)},{n(y+9)} L{n(CX)},{n(y+4)} L{n(CX-3)},{n(y+9)} Z", fill=f, stroke=d, sw=2.5)
    # crystal cluster
    def shard(cx, top, bot, w, rot):
        pts_ = [(cx, top), (cx + w, top + (bot - top) * 0.35), (cx + w * 0.6, bot), (cx - w * 0.6, bot), (cx - w, top + (bot - top) * 0.35)]
        s = P(poly_d(pts_), fill='#dff8ff', stroke=d, sw=3)
        s += P(poly_d([(cx, top), (cx - w, top + (bot - top) * 0.35), (cx - w * 0.6, bot), (cx, bot)]), fill='#ffffff', extra='opacity="0.7"')
        return G(s, transform=f"rotate({rot} {n(cx)} {n(bot)})")
    b += shard(CX - 10, 14, 48, 6, -28)
    b += shard(CX + 10, 14, 48, 6, 28)
    b += shard(CX, 0, 48, 8, 0)
    b += grip(GRIP, '#2f6fd6', '#1c418a')
    b += butt(205, f, d)
    return b

def staff_flame():
    f, d, l = '#4a2c1e', '#1f120b', '#7a4c34'
    b = shaft(40, 205, 10, f, d, l, bend=2)
    for (y, x) in ((80, 1), (110, -2), (142, 2)):
        b += P(f"M{n(CX+x-2)},{n(y)} l3,6 l-2,5 l3,6", stroke='#ff8a1f', sw=2, extra='opacity="0.9"')
    # flame, then iron brazier cup in front
    b += P(flame_d(CX, 24, 13), fill='#ff4a1a', stroke='#9c2200', sw=3)
    b += P(flame_d(CX, 28, 7), fill='#ffb13b')
    b += P(flame_d(CX, 31, 3.5), fill='#fff1b8')
    b += P(f"M{n(CX-18)},{n(32)} L{n(CX+18)},{n(32)} C{n(CX+16)},{n(44)} {n(CX+8)},{n(48)} {n(CX)},{n(48)} C{n(CX-8)},{n(48)} {n(CX-16)},{n(44)} {n(CX-18)},{n(32)} Z", fill='#5a6270', stroke='#2a2f38', sw=3.5)
    b += P(f"M{n(CX-14)},{n(36)} L{n(CX+14)},{n(36)}", stroke='#9aa3b0', sw=2)
    b += grip(GRIP, '#9c2200', '#4e1100')
    b += butt(205, '#5a6270', '#2a2f38')
    return b

def staff_storm():
    f, d, l = '#5a6270', '#2a2f38', '#9aa3b0'
    b = shaft(44, 205, 9, f, d, l)
    # forked prongs
    for s in (-1, 1):
        b += P(f"M{n(CX)},{n(52)} L{n(CX+s*16)},{n(38)} L{n(CX+s*16)},{n(8)}", stroke=d, sw=9)
        b += P(f"M{n(CX)},{n(52)} L{n(CX+s*16)},{n(38)} L{n(CX+s*16)},{n(8)}", stroke=f, sw=4)
    b += P(f"M{n(CX)},{n(52)} L{n(CX)},{n(38)}", stroke=d, sw=9)
    b += P(f"M{n(CX)},{n(52)} L{n(CX)},{n(38)}", stroke=f, sw=4)
    # bolts jumping between prong tips
    b += P(f"M{n(CX-16)},{n(10)} L{n(CX-6)},{n(18)} L{n(CX-9)},{n(22)} L{n(CX+2)},{n(30)} L{n(CX-1)},{n(33)} L{n(CX+16)},{n(40)}", stroke='#8a6d00', sw=6)
    b += P(f"M{n(CX-16)},{n(10)} L{n(CX-6)},{n(18)} L{n(CX-9)},{n(22)} L{n(CX+2)},{n(30)} L{n(CX-1)},{n(33)} L{n(CX+16)},{n(40)}", stroke='#ffe94a', sw=2.5)
    b += C(CX - 16, 7, 4.5, fill='#ffe94a', stroke='#8a6d00', sw=2.5)
    b += C(CX + 16, 7, 4.5, fill='#ffe94a', stroke='#8a6d00', sw=2.5)
    b += grip(GRIP, '#2f6fd6', '#1c418a')
    b += butt(205, f, d)
    return b

def staff_void():
    f, d, l = '#3a2466', '#150a2e', '#7a5cc0'
    # two twisted strands
    s1 = smooth_open([(CX - 5, 205), (CX + 5, 180), (CX - 5, 155), (CX + 5, 130), (CX - 5, 105), (CX + 5, 80), (CX - 5, 55), (CX, 44)])
    s2 = smooth_open([(CX + 5, 205), (CX - 5, 180), (CX + 5, 155), (CX - 5, 130), (CX + 5, 105), (CX - 5, 80), (CX + 5, 55), (CX, 44)])
    b = P(s1, stroke=d, sw=10) + P(s2, stroke=d, sw=10) + P(s1, stroke=f, sw=4.5) + P(s2, stroke='#5b2bd9', sw=4.5)
    # ring with a dark orb: back half, orb, front half
    t = f'transform="rotate(-18 {CX} {BALL_Y})"'
    back = f"M{n(CX-22)},{n(BALL_Y)} A22,9 0 0 1 {n(CX+22)},{n(BALL_Y)}"
    front = f"M{n(CX-22)},{n(BALL_Y)} A22,9 0 0 0 {n(CX+22)},{n(BALL_Y)}"
    b += P(f"M{n(CX)},{n(35)} L{n(CX)},{n(46)}", stroke=d, sw=8)
    b += P(back, stroke=d, sw=8, extra=t) + P(back, stroke='#7a5cc0', sw=3.5, extra=t)
    b += C(CX, BALL_Y, 12, fill='#0d0618', stroke='#5b2bd9', sw=3)
    b += P(front, stroke=d, sw=8, extra=t) + P(front, stroke='#a98bff', sw=3.5, extra=t)
    b += C(CX - 4, BALL_Y - 5, 2.5, fill='#a98bff', extra='opacity="0.7"')
    b += grip(GRIP, '#5b2bd9', '#2a0f73')
    return b

def staff_venom():
    f, d, l = '#6b4a2a', '#3a2614', '#9a7048'
    b = shaft(50, 205, 9, f, d, l)
    vine = smooth_open([(CX - 6, 200), (CX + 6, 185), (CX - 6, 165), (CX + 6, 140), (CX - 6, 115), (CX + 6, 90), (CX - 6, 70), (CX + 2, 52)])
    b += P(vine, stroke='#3d7a14', sw=6) + P(vine, stroke='#7cd13a', sw=2.5)
    for (x, y, a) in [(CX + 6, 140, -20), (CX - 6, 115, 200), (CX + 6, 90, -30)]:
        b += P(f"M{n(x)},{n(y)} q6,-8 13,-2 q-6,8 -13,2 Z", fill='#7cd13a', stroke='#3d7a14', sw=2, extra=f'transform="rotate({a} {n(x)} {n(y)})"')
    # glass flask
    b += P(f"M{n(CX-5)},{n(4)} L{n(CX+5)},{n(4)} L{n(CX+5)},{n(14)} C{n(CX+20)},{n(20)} {n(CX+20)},{n(48)} {n(CX)},{n(50)} C{n(CX-20)},{n(48)} {n(CX-20)},{n(20)} {n(CX-5)},{n(14)} Z", fill='#dfe9e4', stroke='#2f4a3a', sw=3.5, extra='fill-opacity="0.6"')
    b += P(f"M{n(CX-15)},{n(32)} C{n(CX-8)},{n(28)} {n(CX+8)},{n(36)} {n(CX+15)},{n(30)} C{n(CX+16)},{n(44)} {n(CX+8)},{n(48)} {n(CX)},{n(48)} C{n(CX-10)},{n(48)} {n(CX-16)},{n(42)} {n(CX-15)},{n(32)} Z", fill='#7cd13a')
    for (x, y, r) in [(CX - 4, 40, 2.5), (CX + 5, 36, 1.8), (CX + 1, 24, 2)]:
        b += C(x, y, r, fill='#d4f59a')
    b += P(f"M{n(CX-11)},{n(24)} C{n(CX-13)},{n(32)} {n(CX-12)},{n(38)} {n(CX-9)},{n(42)}", stroke='#ffffff', sw=2.5, extra='opacity="0.8"')
    b += R(CX - 7, 0, 14, 6, 2, fill='#8a5a35', stroke='#4d2f19', sw=2.5)
    b += grip(GRIP, '#3d7a14', '#1f4208')
    return b

def staff_blood():
    f, d, l = '#5a1020', '#2a0610', '#9a3048'
    b = shaft(44, 205, 9, f, d, l)
    # bat-wing ornament cradling a heart gem
    for s in (-1, 1):
        w = (f"M{n(CX)},{n(44)} C{n(CX+s*10)},{n(36)} {n(CX+s*22)},{n(34)} {n(CX+s*28)},{n(20)} "
             f"C{n(CX+s*22)},{n(22)} {n(CX+s*20)},{n(26)} {n(CX+s*18)},{n(30)} C{n(CX+s*14)},{n(26)} {n(CX+s*10)},{n(30)} {n(CX+s*8)},{n(34)} Z")
        b += P(w, fill='#3a3a4d', stroke=INK, sw=3)
    b += P(heart_d(CX, BALL_Y + 2, 12), fill='#d8163c', stroke='#7a0a20', sw=3.5)
    b += E(CX - 5, BALL_Y - 2, 3.5, 2, fill='#ffffff', extra=f'opacity="0.7" transform="rotate(-35 {CX-5} {BALL_Y-2})"')
    b += R(CX - 7, 46, 14, 6, 3, fill=GOLD[0], stroke=GOLD[1], sw=2.5)
    b += grip(GRIP, '#1b1b24', '#000000')
    b += butt(205, GOLD[0], GOLD[1])
    return b

STAFFS = [('oak', staff_oak, 'starter oak branch'), ('crystal', staff_crystal, 'blue crystal in a steel claw'),
          ('bone', staff_bone, 'bone with a small skull'), ('gold', staff_gold, 'gold sun ring with a ruby'),
          ('ice', staff_ice, 'ice shaft with a crystal cluster'), ('flame', staff_flame, 'charred wood with a brazier'),
          ('storm', staff_storm, 'iron fork with lightning'), ('void', staff_void, 'twisted void strands with a ringed orb'),
          ('venom', staff_venom, 'vine-wrapped staff with a poison flask'), ('blood', staff_blood, 'bat wings around a heart gem')]

def make():
    for name, fn, desc in STAFFS:
        write(f'items/staffs/staff_{name}', W, H, fn(), pivot=PIV,
              comment=f'{desc}; pivot at the grip ({CX}, {GRIP}); the ball charges at ({CX}, {BALL_Y})')
