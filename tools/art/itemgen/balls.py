from common import *

def desat(c, t=0.6):
    return mix(c, '#8a8d96', t)

def emblem(kind, cx, cy, r, mode, gid):
    """The damage-kind silhouette. mode: charged | inert | icon."""
    k = KINDS[kind]
    if mode == 'inert':
        base, light, dark, hot = desat(k['base']), desat(k['light'], 0.5), desat(k['dark'], 0.4), desat(k['light'], 0.45)
        if kind == 'blackhole':
            base, light, dark, hot = '#4a4360', '#7a7394', '#23202e', '#1e1a28'
        ol, sw = INK, 3.5
    elif mode == 'charged':
        base, light, dark, hot = k['base'], k['light'], k['dark'], k['hot']
        ol, sw = k['dark'], 3
    else:
        base, light, dark, hot = k['base'], k['light'], k['dark'], k['hot']
        ol, sw = INK, 4
    defs = ''
    if kind == 'blackhole':
        defs += rad(gid, [(0, hot), (0.7, '#140a2e'), (1, dark if mode != 'inert' else '#2a2636')], fx=0.4, fy=0.35)
    else:
        defs += rad(gid, [(0, hot), (0.45, light), (1, base)], cx=0.42, cy=0.38, r=0.62, fx=0.38, fy=0.32)
    fill = f'url(#{gid})'
    b = ''
    hl = lambda: E(cx - r * 0.3, cy - r * 0.38, r * 0.28, r * 0.16, fill='#ffffff', extra=f'opacity="{0.75 if mode != "inert" else 0.35}" transform="rotate(-35 {n(cx - r*0.3)} {n(cy - r*0.38)})"')
    if kind == 'physical':
        b += C(cx, cy, r, fill=fill, stroke=ol, sw=sw)
        b += P(f"M{n(cx-r*0.62)},{n(cy+r*0.45)} A{n(r*0.78)},{n(r*0.78)} 0 0 0 {n(cx+r*0.62)},{n(cy+r*0.45)}", stroke=dark, sw=r*0.12, extra='opacity="0.5"')
        b += hl()
    elif kind == 'explosive':
        b += P(star_d(cx, cy, r * 1.18, r * 0.62, 8, rot=-90), fill=fill, stroke=ol, sw=sw)
        b += C(cx, cy, r * 0.42, fill=hot, extra='opacity="0.85"')
        b += hl()
    elif kind == 'ice':
        hp = hex_pts(cx, cy, r * 1.1)
        b += P(poly_d(hp), fill=fill, stroke=ol, sw=sw)
        # facets: lighter upper faces
        b += P(poly_d([(cx, cy), hp[5], hp[0], hp[1]]), fill='#ffffff', extra=f'opacity="{0.55 if mode != "inert" else 0.25}"')
        for p in hp:
            b += P(f"M{n(cx)},{n(cy)} L{n(p[0])},{n(p[1])}", stroke=dark, sw=1.6, extra='opacity="0.55"')
        b += P(poly_d(hex_pts(cx, cy, r * 0.45)), fill='none', stroke='#ffffff', sw=1.6, extra='opacity="0.8"')
    elif kind == 'fire':
        fr = r * 0.78
        b += P(flame_d(cx, cy + r * 0.3, fr), fill=fill, stroke=ol, sw=sw)
        b += P(flame_d(cx, cy + r * 0.5, fr * 0.5), fill=hot, extra='opacity="0.9"')
    elif kind == 'poison':
        b += P(blob_d(cx - r * 0.05, cy + r * 0.05, r * 0.92, lumps=5, amp=0.08), fill=fill, stroke=ol, sw=sw)
        b += C(cx + r * 0.78, cy - r * 0.7, r * 0.26, fill=light, stroke=ol, sw=sw * 0.7)
        b += C(cx + r * 0.3, cy - r * 1.05, r * 0.15, fill=light, stroke=ol, sw=sw * 0.6)
        b += C(cx + r * 0.2, cy + r * 0.2, r * 0.16, fill='none', stroke=dark, sw=1.8, extra='opacity="0.6"')
        b += C(cx - r * 0.35, cy + r * 0.4, r * 0.1, fill='none', stroke=dark, sw=1.5, extra='opacity="0.6"')
        b += hl()
    elif kind == 'electricity':
        b += C(cx, cy, r * 0.78, fill=fill, stroke=ol, sw=sw)
        b += P(bolt_d(cx, cy, r * 1.18), fill=hot if mode != 'inert' else light, stroke=ol, sw=sw)
    elif kind == 'critical':
        b += P(diamond4_d(cx, cy, r * 1.22, 0.3), fill=fill, stroke=ol, sw=sw)
        b += P(diamond4_d(cx, cy, r * 0.5, 0.3), fill=hot, extra='opacity="0.85"')
    elif kind == 'blackhole':
        ringc = k['light'] if mode != 'inert' else '#7a7394'
        ringd = k['base'] if mode != 'inert' else '#4a4360'
        t = f'transform="rotate(-18 {n(cx)} {n(cy)})"'
        # back half of the ring
        b += P(f"M{n(cx-r*1.22)},{n(cy)} A{n(r*1.22)},{n(r*0.42)} 0 0 1 {n(cx+r*1.22)},{n(cy)}", stroke=ol, sw=r*0.28 + sw, extra=t)
        b += P(f"M{n(cx-r*1.22)},{n(cy)} A{n(r*1.22)},{n(r*0.42)} 0 0 1 {n(cx+r*1.22)},{n(cy)}", stroke=ringd, sw=r*0.28, extra=t)
        b += C(cx, cy, r * 0.8, fill=fill, stroke=ol if mode != 'charged' else ringd, sw=sw)
        b += P(f"M{n(cx-r*1.22)},{n(cy)} A{n(r*1.22)},{n(r*0.42)} 0 0 0 {n(cx+r*1.22)},{n(cy)}", stroke=ol, sw=r*0.28 + sw, extra=t)
        b += P(f"M{n(cx-r*1.22)},{n(cy)} A{n(r*1.22)},{n(r*0.42)} 0 0 0 {n(cx+r*1.22)},{n(cy)}", stroke=ringc, sw=r*0.28, extra=t)
        b += E(cx - r * 0.28, cy - r * 0.32, r * 0.16, r * 0.09, fill='#ffffff', extra='opacity="0.35"')
    elif kind == 'lifedrain':
        b += P(heart_d(cx, cy + r * 0.05, r * 1.05), fill=fill, stroke=ol, sw=sw)
        b += hl()
    return defs, b

def glow(cx, cy, r, col, gid, op=0.6):
    d = rad(gid, [(0, col, op), (0.55, col, op * 0.45), (1, col, 0)])
    return d, C(cx, cy, r, fill=f'url(#{gid})')

def tail(kind):
    k = KINDS[kind]
    w, h = 220, 48
    cy = h / 2
    col = k['base'] if kind != 'blackhole' else k['base']
    defs = lin('t', [(0, col, 0), (0.6, col, 0.55), (1, k['light'] if kind != 'blackhole' else k['base'], 0.9)], x1=0, y1=0, x2=1, y2=0)
    defs += lin('c', [(0, k['hot'] if kind != 'blackhole' else k['light'], 0), (1, k['hot'] if kind != 'blackhole' else k['light'], 0.8)], x1=0, y1=0, x2=1, y2=0)
    x0, xe = 4, 198
    hw = 18
    b = ''
    if kind == 'fire':
        # flickering tongues
        top = [(xe, cy - hw), (160, cy - hw * 0.95), (130, cy - hw * 0.5), (112, cy - hw * 0.85), (80, cy - hw * 0.3), (58, cy - hw * 0.55), (x0, cy)]
        bot = [(58, cy + hw * 0.4), (88, cy + hw * 0.25), (110, cy + hw * 0.75), (140, cy + hw * 0.45), (162, cy + hw * 0.95), (xe, cy + hw)]
        d = smooth_open(top + bot) + f" A{hw},{hw} 0 0 0 {n(xe)},{n(cy-hw)} Z"
    elif kind == 'electricity':
        zig = [(xe, cy - hw), (170, cy - 4), (150, cy - 14), (120, cy + 2), (100, cy - 10), (72, cy + 3), (50, cy - 5), (x0, cy),
               (46, cy + 2), (72, cy + 11), (98, cy - 1), (120, cy + 12), (150, cy - 2), (170, cy + 12), (xe, cy + hw)]
        d = poly_d(zig, close=False) + f" A{hw},{hw} 0 0 0 {n(xe)},{n(cy-hw)} Z"
    else:
        d = f"M{n(x0)},{n(cy)} C{n(80)},{n(cy-hw*0.55)} {n(150)},{n(cy-hw)} {n(xe)},{n(cy-hw)} A{hw},{hw} 0 0 1 {n(xe)},{n(cy+hw)} C{n(150)},{n(cy+hw)} {n(80)},{n(cy+hw*0.55)} {n(x0)},{n(cy)} Z"
    b += P(d, fill='url(#t)')
    core = f"M{n(60)},{n(cy)} C{n(120)},{n(cy-5)} {n(170)},{n(cy-8)} {n(xe)},{n(cy-8)} L{n(xe)},{n(cy+8)} C{n(170)},{n(cy+8)} {n(120)},{n(cy+5)} {n(60)},{n(cy)} Z"
    b += P(core, fill='url(#c)')
    # kind flecks along the trail, fading to the left
    fl = [(150, cy - 12, 1.0), (112, cy + 9, 0.8), (78, cy - 6, 0.6), (44, cy + 5, 0.4)]
    for (x, y, o) in fl:
        s = 5 * (0.6 + 0.4 * o)
        c = k['light'] if kind != 'blackhole' else k['light']
        if kind == 'explosive':
            b += P(star_d(x, y, s * 1.3, s * 0.5, 4, rot=-45), fill=k['hot'], extra=f'opacity="{o}"')
        elif kind == 'ice':
            b += P(poly_d(hex_pts(x, y, s)), fill='#ffffff', stroke=k['dark'], sw=1, extra=f'opacity="{o}"')
        elif kind == 'poison':
            b += C(x, y, s, fill='none', stroke=k['light'], sw=1.8, extra=f'opacity="{o}"')
        elif kind == 'critical':
            b += P(diamond4_d(x, y, s * 1.3, 0.3), fill=k['hot'], extra=f'opacity="{o}"')
        elif kind == 'lifedrain':
            b += P(drop_d(x, y, s * 0.7), fill=k['light'], extra=f'opacity="{o}" transform="rotate(90 {n(x)} {n(y)})"')
        elif kind == 'blackhole':
            b += C(x, y, s * 0.8, fill='#140a2e', stroke=k['light'], sw=1.2, extra=f'opacity="{o}"')
        elif kind == 'physical':
            b += C(x, y, s * 0.5, fill='#ffffff', extra=f'opacity="{o*0.7}"')
        elif kind == 'fire':
            b += C(x, y - 3, s * 0.55, fill=k['light'], extra=f'opacity="{o}"')
    return w, h, defs, b

def make():
    for kind, k in KINDS.items():
        base = f"items/balls/ball_{kind}_"
        # charged: glow + full-colour silhouette
        W = 76; c = W / 2; r = 20
        gd, gb = glow(c, c, 37, k['base'] if kind != 'blackhole' else '#7b4dff', 'g', 0.7 if kind != 'blackhole' else 0.55)
        ed, eb = emblem(kind, c, c, r, 'charged', 'f')
        write(base + 'charged', W, W, gb + eb, defs=gd + ed, comment=f'{kind} magic ball, charged: glowing, full colour')
        W = 52; c = W / 2
        ed, eb = emblem(kind, c, c, r, 'inert', 'f')
        write(base + 'inert', W, W, eb, defs=ed, comment=f'{kind} magic ball, uncharged: dull and unlit')
        w, h, td, tb = tail(kind)
        write(base + 'tail', w, h, tb, defs=td, pivot='0.9 0.5', comment=f'{kind} trail streak; pivot at the ball centre, streak runs left behind a right-moving ball')
        W = 96; c = 48
        gd, gb = glow(c, c, 46, k['base'] if kind != 'blackhole' else '#7b4dff', 'g', 0.45)
        ed, eb = emblem(kind, c, c + (3 if kind == 'fire' else 0), 29, 'icon', 'f')
        write(base + 'icon', W, W, gb + eb, defs=gd + ed, comment=f'{kind} ball icon for shop cards and ball slots')
