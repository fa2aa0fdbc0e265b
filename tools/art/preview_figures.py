#!/usr/bin/env python3
"""Assembles every figure's parts in a standing pose (normal and frozen) into one SVG sheet, using the
pivots and lengths of content/art/STYLE.md, and renders it with rsvg-convert when it is installed.

    python3 tools/art/preview_figures.py OUT.png
"""
import os
import re
import subprocess
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
FIG = os.path.join(ROOT, "content", "art", "figures")
sys.path.insert(0, os.path.dirname(__file__))
import make_figures as mf  # noqa: E402

RIGS = [("mage", mf.HUMAN), ("enemy_mage", mf.HUMAN), ("archer", mf.HUMAN), ("spearman", mf.HUMAN),
        ("ork_1", mf.ORK), ("ork_2", mf.ORK), ("ork_3", mf.ORK), ("swordsman", mf.HUMAN), ("bombman", mf.HUMAN),
        ("golem", mf.GOLEM), ("wooden_golem", mf.GOLEM), ("dummy", mf.DUMMY), ("decoy", mf.HUMAN),
        ("fairy_archer", mf.FAIRY)]


def info(path):
    text = open(path).read()
    w = float(re.search(r'width="([\d.]+)"', text).group(1))
    h = float(re.search(r'height="([\d.]+)"', text).group(1))
    px, py = map(float, re.search(r'data-pivot="([\d.]+) ([\d.]+)"', text).group(1, 2))
    return w, h, px * w, py * h


def inline(path):
    # rsvg-convert refuses external files outside the sheet's folder, so parts are pasted in.
    text = open(path).read()
    return re.sub(r"\s*data-pivot=\"[^\"]*\"", "", text[text.index("<svg"):])


def place(name, x, y, angle, opacity=1.0):
    path = os.path.join(FIG, name + ".svg")
    if not os.path.exists(path):
        return ""
    w, h, px, py = info(path)
    return (f'<g transform="translate({x:.1f} {y:.1f}) rotate({angle:.1f}) translate({-px:.1f} {-py:.1f})" '
            f'opacity="{opacity}">{inline(path)}</g>')


def end(x, y, angle, length):
    import math
    a = math.radians(angle)
    return x - math.sin(a) * length, y + math.cos(a) * length


def figure(fig, P, x, y, suffix):
    out = []
    n = (x, y)
    s = (x, y + P["shoulder"])
    hip = (x, y + P["torso"])
    part = lambda p: f"{fig}/{p}{suffix}"  # noqa: E731
    # far side first, dimmed
    for ua, la, op in ((20, 5, 0.55),):
        e = end(*s, ua, P["ua"])
        out.append(place(part("upper_arm"), *s, ua, op))
        out.append(place(part("lower_arm"), *e, la, op))
    e = end(*hip, 14, P["ul"])
    out.append(place(part("upper_leg"), *hip, 14, 0.55))
    out.append(place(part("lower_leg"), *e, 18, 0.55))
    if fig == "fairy_archer":
        out.append(place(part("wings"), *s, 0))
    out.append(place(part("torso"), *n, 0))
    if fig == "swordsman" and not suffix:
        out.append(place("swordsman/tasset", *hip, 0))
        out.append(place("swordsman/breastplate", *n, 0))
    e = end(*hip, -14, P["ul"])
    out.append(place(part("upper_leg"), *hip, -14))
    out.append(place(part("lower_leg"), *e, 4))
    if fig == "swordsman" and not suffix:
        out.append(place("swordsman/greave", *e, 4))
    out.append(place(part("head"), *n, 0))
    if fig == "swordsman" and not suffix:
        out.append(place("swordsman/helmet", *n, 0))
    e = end(*s, -30, P["ua"])
    out.append(place(part("upper_arm"), *s, -30))
    if fig == "swordsman" and not suffix:
        out.append(place("swordsman/pauldron", *s, -30))
    hand = end(*e, -75, P["la"])
    out.append(place(part("lower_arm"), *e, -75))
    if fig == "swordsman" and not suffix:
        out.append(place("swordsman/bracer", *e, -75))
        out.append(place("swordsman/shield_iron", hand[0] + 10, hand[1], 0))
    if fig == "archer" and not suffix:
        out.append(place("attach/bow", *hand, 0))
    if fig == "spearman" and not suffix:
        out.append(place("attach/spear", *hand, -10))
    if fig == "bombman" and not suffix:
        out.append(place("bombman/bomb", hand[0], hand[1] - 20, 0))
    return "\n".join(out)


def main():
    out_png = sys.argv[1] if len(sys.argv) > 1 else "/tmp/figures.png"
    cols, cw, ch = 7, 220, 420
    rows = (len(RIGS) + cols - 1) // cols
    W, H = cols * cw, rows * ch * 2
    body = [f'<rect width="{W}" height="{H}" fill="#e9e4d8"/>']
    for i, (fig, P) in enumerate(RIGS):
        cx = (i % cols) * cw + cw / 2
        for k, suffix in enumerate(("", "_frozen")):
            cy = ((i // cols) * 2 + k) * ch + 140
            body.append(figure(fig, P, cx, cy, suffix))
    svg = f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}">' + "\n".join(body) + "</svg>"
    out_svg = out_png[:-4] + ".svg"
    open(out_svg, "w").write(svg)
    subprocess.run(["rsvg-convert", "-o", out_png, out_svg], check=False)
    print(out_png)


if __name__ == "__main__":
    main()
