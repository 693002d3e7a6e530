#!/usr/bin/env python3
"""Draws the game's placeholder art and sounds into assets/.

Everything is generated from code (shapes, colours, sine and noise), so the files can be
rebuilt at any time: python3 scripts/gen_assets.py. Needs only the Python standard library.
Pictures are PNG (RGBA), sounds 16-bit mono WAV. Sizes are kept small: the renderer scales
every picture to the rect of its widget.
"""
import math
import os
import random
import struct
import sys
import wave
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")

# ---------------------------------------------------------------------------------------------
# Pictures


class Canvas:
    def __init__(self, w, h, fill=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.px = bytearray(bytes(fill) * (w * h))

    def blend(self, x, y, c):
        if x < 0 or y < 0 or x >= self.w or y >= self.h:
            return
        a = c[3] if len(c) > 3 else 255
        if a == 0:
            return
        i = (y * self.w + x) * 4
        if a == 255:
            self.px[i:i + 4] = bytes((c[0], c[1], c[2], 255))
            return
        da = self.px[i + 3]
        out_a = a + da * (255 - a) // 255
        for k in range(3):
            src = c[k] * a
            dst = self.px[i + k] * da * (255 - a) // 255
            self.px[i + k] = min(255, (src + dst) // max(out_a, 1))
        self.px[i + 3] = out_a

    def rect(self, x0, y0, x1, y1, c):
        for y in range(max(0, int(y0)), min(self.h, int(y1))):
            for x in range(max(0, int(x0)), min(self.w, int(x1))):
                self.blend(x, y, c)

    def round_rect(self, x0, y0, x1, y1, r, c):
        for y in range(max(0, int(y0)), min(self.h, int(y1))):
            for x in range(max(0, int(x0)), min(self.w, int(x1))):
                cx = min(max(x + 0.5, x0 + r), x1 - r)
                cy = min(max(y + 0.5, y0 + r), y1 - r)
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.blend(x, y, c)

    def ellipse(self, cx, cy, rx, ry, c):
        for y in range(max(0, int(cy - ry)), min(self.h, int(cy + ry) + 1)):
            for x in range(max(0, int(cx - rx)), min(self.w, int(cx + rx) + 1)):
                if ((x + 0.5 - cx) / rx) ** 2 + ((y + 0.5 - cy) / ry) ** 2 <= 1.0:
                    self.blend(x, y, c)

    def polygon(self, pts, c):
        ys = [p[1] for p in pts]
        for y in range(max(0, int(min(ys))), min(self.h, int(max(ys)) + 1)):
            yc = y + 0.5
            xs = []
            for i in range(len(pts)):
                (xa, ya), (xb, yb) = pts[i], pts[(i + 1) % len(pts)]
                if (ya <= yc < yb) or (yb <= yc < ya):
                    xs.append(xa + (yc - ya) * (xb - xa) / (yb - ya))
            xs.sort()
            for k in range(0, len(xs) - 1, 2):
                for x in range(max(0, int(xs[k] + 0.5)), min(self.w, int(xs[k + 1] + 0.5))):
                    self.blend(x, y, c)

    def line(self, xa, ya, xb, yb, width, c):
        n = int(max(abs(xb - xa), abs(yb - ya)) * 2) + 1
        for i in range(n + 1):
            t = i / n
            self.ellipse(xa + (xb - xa) * t, ya + (yb - ya) * t, width / 2, width / 2, c)

    def star(self, cx, cy, r, c, points=5):
        pts = []
        for i in range(points * 2):
            ang = -math.pi / 2 + i * math.pi / points
            rr = r if i % 2 == 0 else r * 0.45
            pts.append((cx + rr * math.cos(ang), cy + rr * math.sin(ang)))
        self.polygon(pts, c)

    def vgradient(self, top, bottom, x0=0, y0=0, x1=None, y1=None):
        x1 = self.w if x1 is None else x1
        y1 = self.h if y1 is None else y1
        for y in range(y0, y1):
            t = (y - y0) / max(1, y1 - y0 - 1)
            c = tuple(int(top[k] + (bottom[k] - top[k]) * t) for k in range(4))
            for x in range(x0, x1):
                self.blend(x, y, c)

    def outline(self, c, width=2):
        """Draws an outline of colour c around every opaque area (outside it)."""
        alpha = [self.px[i * 4 + 3] for i in range(self.w * self.h)]
        for y in range(self.h):
            for x in range(self.w):
                if alpha[y * self.w + x] > 100:
                    continue
                hit = False
                for dy in range(-width, width + 1):
                    yy = y + dy
                    if yy < 0 or yy >= self.h:
                        continue
                    for dx in range(-width, width + 1):
                        xx = x + dx
                        if 0 <= xx < self.w and alpha[yy * self.w + xx] > 100 and dx * dx + dy * dy <= width * width:
                            hit = True
                            break
                    if hit:
                        break
                if hit:
                    self.blend(x, y, c)

    def save(self, rel):
        path = os.path.join(ROOT, rel + ".png")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        raw = bytearray()
        stride = self.w * 4
        for y in range(self.h):
            raw.append(0)
            raw += self.px[y * stride:(y + 1) * stride]

        def chunk(tag, data):
            return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

        png = b"\x89PNG\r\n\x1a\n"
        png += chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
        png += chunk(b"IEND", b"")
        with open(path, "wb") as f:
            f.write(png)
        WRITTEN.append(path)


WRITTEN = []
BLACK = (30, 24, 40, 255)
WHITE = (255, 255, 255, 255)

# 16 suit colours (appearance ids -1..-16) and 16 skin tones.
SUIT = [(220, 50, 50), (40, 110, 220), (250, 190, 30), (60, 170, 80), (150, 70, 200), (240, 120, 30),
        (30, 180, 190), (230, 90, 160), (90, 90, 100), (240, 240, 240), (130, 80, 40), (20, 40, 110),
        (170, 220, 60), (200, 30, 90), (100, 200, 250), (250, 230, 120)]
SKIN = [(255, 220, 185), (241, 194, 150), (224, 172, 125), (198, 134, 92), (160, 100, 65), (120, 75, 45),
        (255, 235, 215), (235, 200, 170), (140, 210, 140), (150, 190, 250), (250, 170, 170), (200, 170, 240),
        (230, 230, 230), (255, 210, 120), (170, 240, 220), (110, 110, 130)]


def rgba(c, a=255):
    return (c[0], c[1], c[2], a)


def shade(c, f):
    return tuple(max(0, min(255, int(v * f))) for v in c[:3])


def equip_colour(eid):
    rnd = random.Random(eid * 7919)
    return SUIT[rnd.randrange(16)] if eid > 16 else SUIT[(eid - 1) % 16]


def grade_colour(grade):
    return [(160, 160, 160), (90, 190, 90), (70, 140, 240), (180, 90, 230), (250, 170, 30)][max(0, min(4, grade - 1))]


# Figure layers share one 64x64 box per kind; the hero figure's layout places them.
def draw_head(skin_id):
    c = Canvas(64, 64)
    col = SKIN[(skin_id - 1) % 16] if skin_id <= 16 else SKIN[random.Random(skin_id).randrange(16)]
    c.ellipse(32, 34, 27, 26, rgba(col))
    c.ellipse(7, 36, 5, 7, rgba(shade(col, 0.92)))
    c.ellipse(57, 36, 5, 7, rgba(shade(col, 0.92)))
    c.outline(BLACK, 2)
    c.save("Hero/Head/head_%d" % skin_id)


def draw_shirts(sid, frame, col):
    c = Canvas(64, 64)
    bob = [0, 0, 2, 0][frame % 4]
    c.round_rect(12, 6 + bob, 52, 58, 10, rgba(col))
    c.rect(29, 10 + bob, 35, 56, rgba(shade(col, 0.75)))           # zipper
    c.star(32, 28 + bob, 9, (255, 240, 120, 255))                 # chest emblem
    c.round_rect(2, 12 + bob, 14, 40, 5, rgba(shade(col, 0.85)))   # the arm that does not attack
    c.outline(BLACK, 2)
    c.save("Hero/Body/shirts_%d_%d" % (sid, frame))


def draw_pants(pid, frame, col):
    c = Canvas(64, 64)
    spread = [0, 6, 0, -6][frame % 4]
    c.rect(12, 2, 52, 18, rgba(col))
    c.round_rect(12, 10, 30, 54 - max(0, spread), 6, rgba(col))
    c.round_rect(34, 10, 52, 54 - max(0, -spread), 6, rgba(col))
    c.round_rect(9, 50 - max(0, spread), 31, 62 - max(0, spread), 5, BLACK)
    c.round_rect(33, 50 - max(0, -spread), 55, 62 - max(0, -spread), 5, BLACK)
    c.rect(12, 2, 52, 7, rgba(shade(col, 0.6)))                    # belt
    c.outline(BLACK, 2)
    c.save("Hero/Body/pants_%d_%d" % (pid, frame))


def draw_arm(aid, frame, col):
    c = Canvas(64, 64)
    reach = [0, 0, 14, 26][frame % 4]
    c.round_rect(6, 24, 30 + reach, 38, 6, rgba(shade(col, 0.9)))
    c.ellipse(32 + reach, 31, 9, 9, rgba(SKIN[0]))
    if frame == 3:
        c.star(52, 31, 10, (255, 250, 200, 230))
    c.outline(BLACK, 2)
    c.save("Hero/Arms/attack_%d_%d" % (aid, frame))


def draw_face(eid, col):
    c = Canvas(64, 64)
    kind = eid % 4
    if kind == 0:
        c.ellipse(22, 34, 4, 6, BLACK)
        c.ellipse(42, 34, 4, 6, BLACK)
    elif kind == 1:
        c.rect(15, 33, 29, 37, BLACK)
        c.rect(35, 33, 49, 37, BLACK)
    elif kind == 2:
        c.ellipse(22, 34, 6, 6, WHITE)
        c.ellipse(42, 34, 6, 6, WHITE)
        c.ellipse(23, 35, 3, 3, BLACK)
        c.ellipse(43, 35, 3, 3, BLACK)
    else:
        c.round_rect(12, 28, 52, 40, 5, rgba(col))                 # a mask
        c.ellipse(23, 34, 4, 3, WHITE)
        c.ellipse(41, 34, 4, 3, WHITE)
    c.rect(27, 46, 37, 49, (180, 60, 60, 255))
    c.save("Hero/Equips/%d" % eid)


def draw_hair(eid, col):
    c = Canvas(64, 64)
    c.ellipse(32, 20, 28, 15, rgba(col))
    style = eid % 3
    if style == 0:
        c.polygon([(8, 22), (16, 4), (24, 18), (32, 2), (40, 18), (48, 4), (56, 22)], rgba(col))
    elif style == 1:
        c.rect(4, 20, 12, 44, rgba(col))
        c.rect(52, 20, 60, 44, rgba(col))
    else:
        c.ellipse(48, 10, 10, 8, rgba(shade(col, 1.2)))
    c.outline(BLACK, 1)
    c.save("Hero/Equips/%d" % eid)


def draw_hat(eid, col):
    c = Canvas(64, 64)
    style = eid % 3
    if style == 0:
        c.round_rect(10, 4, 54, 20, 8, rgba(col))
        c.rect(4, 16, 60, 22, rgba(shade(col, 0.7)))
    elif style == 1:
        c.polygon([(10, 20), (32, -4), (54, 20)], rgba(col))
        c.ellipse(32, 1, 5, 5, WHITE)
    else:
        c.rect(6, 12, 58, 20, rgba(col))
        c.star(32, 9, 9, (255, 230, 60, 255))
    c.outline(BLACK, 1)
    c.save("Hero/Equips/%d" % eid)


def draw_deco(eid, col, behind):
    c = Canvas(64, 64)
    if behind:  # a cape or wings, drawn behind the head
        c.polygon([(0, 30), (10, 6), (20, 30)], rgba(col))
        c.polygon([(44, 30), (54, 6), (64, 30)], rgba(col))
    else:
        style = eid % 3
        if style == 0:   # glasses
            c.ellipse(22, 34, 8, 6, (80, 200, 255, 160))
            c.ellipse(42, 34, 8, 6, (80, 200, 255, 160))
            c.rect(28, 33, 36, 35, BLACK)
        elif style == 1:  # badge
            c.star(52, 14, 9, rgba(col))
        else:            # headband
            c.rect(6, 20, 58, 26, rgba(col))
    c.outline(BLACK, 1)
    c.save("Hero/Equips/%d" % eid)


def draw_equip_icon(eid, etype, grade, col):
    """Inventory icons of skins, shirts and pants (the other kinds use their layer picture)."""
    c = Canvas(64, 64)
    c.round_rect(2, 2, 62, 62, 10, rgba(grade_colour(grade), 255))
    c.round_rect(6, 6, 58, 58, 8, (250, 250, 245, 255))
    if etype == 1:
        c.ellipse(32, 32, 18, 18, rgba(SKIN[random.Random(eid).randrange(16)]))
    elif etype == 2:
        c.round_rect(16, 16, 48, 50, 6, rgba(col))
        c.star(32, 30, 7, (255, 240, 120, 255))
    else:
        c.rect(18, 16, 46, 24, rgba(col))
        c.rect(18, 20, 30, 50, rgba(col))
        c.rect(34, 20, 46, 50, rgba(col))
    c.save("Hero/Equips/%d" % eid)


def load_equips():
    path = os.path.join(os.path.dirname(ROOT), "server", "data", "equipDB.json")
    try:
        import json
        with open(path, encoding="utf-8") as f:
            return json.load(f)["equipDB"]
    except (OSError, KeyError, ValueError):
        return []


def hero_parts():
    equips = load_equips()
    by_type = {}
    for e in equips:
        by_type.setdefault(e["equipType"], []).append(e)
    skins = set(range(1, 17)) | {e["equipID"] for e in by_type.get(1, [])}
    for s in sorted(skins):
        draw_head(s)
    suits = list(range(1, 17))
    for sid in suits + [e["equipID"] for e in by_type.get(2, [])]:
        col = SUIT[sid - 1] if sid <= 16 else equip_colour(sid)
        for f in range(1, 4):
            draw_shirts(sid, f, col)
            draw_arm(sid, f, col)
    for pid in suits + [e["equipID"] for e in by_type.get(3, [])]:
        col = SUIT[pid - 1] if pid <= 16 else equip_colour(pid)
        for f in range(1, 4):
            draw_pants(pid, f, col)
    for e in equips:
        eid, t, g = e["equipID"], e["equipType"], e.get("equipGrade", 1)
        col = equip_colour(eid)
        if t in (1, 2, 3):
            draw_equip_icon(eid, t, g, col)
        elif t == 4:
            draw_hair(eid, col)
        elif t == 5:
            draw_face(eid, col)
        elif t == 6:
            draw_hat(eid, col)
        elif t == 7:
            draw_deco(eid, col, e.get("equipZOrder", 0) < 0)
    # The placeholder head of figures not dressed yet.
    c = Canvas(64, 64)
    c.ellipse(32, 34, 27, 26, (120, 120, 140, 255))
    c.outline(BLACK, 2)
    c.rect(29, 18, 35, 38, WHITE)
    c.rect(29, 43, 35, 49, WHITE)
    c.save("Hero/Equips/dummyIcon")
    for name, t in (("skin", 1), ("body", 2), ("pants", 3), ("hair", 4), ("face", 5), ("hat", 6), ("deco", 7),
                    ("item", 8)):
        c = Canvas(48, 48)
        c.round_rect(2, 2, 46, 46, 8, rgba(SUIT[t]))
        c.star(24, 24, 14, WHITE)
        c.save("Hero/Equips/equip_type_" + name)


def icon(rel, bg, glyph, size=64):
    c = Canvas(size, size)
    s = size / 64.0
    if glyph == "coin":
        c.ellipse(32 * s, 32 * s, 28 * s, 28 * s, rgba(bg))
        c.ellipse(32 * s, 32 * s, 20 * s, 20 * s, rgba(shade(bg, 1.15)))
        c.rect(28 * s, 18 * s, 36 * s, 46 * s, rgba(shade(bg, 0.7)))
    elif glyph == "gem":
        c.polygon([(32 * s, 4 * s), (58 * s, 24 * s), (32 * s, 60 * s), (6 * s, 24 * s)], rgba(bg))
        c.polygon([(32 * s, 10 * s), (48 * s, 24 * s), (32 * s, 50 * s), (16 * s, 24 * s)], rgba(shade(bg, 1.3)))
    elif glyph == "bolt":
        c.ellipse(32 * s, 32 * s, 28 * s, 28 * s, rgba(bg))
        c.polygon([(36 * s, 8 * s), (18 * s, 36 * s), (30 * s, 36 * s), (26 * s, 58 * s), (46 * s, 26 * s),
                   (34 * s, 26 * s)], (255, 250, 200, 255))
    elif glyph == "star":
        c.star(32 * s, 34 * s, 28 * s, rgba(bg))
    elif glyph == "box":
        c.rect(8 * s, 22 * s, 56 * s, 58 * s, rgba(bg))
        c.rect(4 * s, 14 * s, 60 * s, 26 * s, rgba(shade(bg, 1.2)))
        c.rect(28 * s, 14 * s, 36 * s, 58 * s, (250, 210, 60, 255))
    elif glyph == "open":
        c.rect(8 * s, 30 * s, 56 * s, 58 * s, rgba(bg))
        c.polygon([(4 * s, 28 * s), (20 * s, 4 * s), (60 * s, 10 * s), (56 * s, 30 * s)], rgba(shade(bg, 1.2)))
        c.star(32 * s, 26 * s, 14 * s, (255, 240, 120, 255))
    elif glyph == "shield":
        c.polygon([(32 * s, 4 * s), (58 * s, 14 * s), (52 * s, 44 * s), (32 * s, 60 * s), (12 * s, 44 * s),
                   (6 * s, 14 * s)], rgba(bg))
    elif glyph == "sword":
        c.line(12 * s, 52 * s, 50 * s, 12 * s, 8 * s, rgba(bg))
        c.line(14 * s, 36 * s, 28 * s, 50 * s, 6 * s, rgba(shade(bg, 0.6)))
    elif glyph == "face":
        c.ellipse(32 * s, 32 * s, 28 * s, 28 * s, rgba(bg))
        c.ellipse(22 * s, 28 * s, 4 * s, 5 * s, BLACK)
        c.ellipse(42 * s, 28 * s, 4 * s, 5 * s, BLACK)
        c.rect(22 * s, 44 * s, 42 * s, 48 * s, BLACK)
    elif glyph == "ticket":
        c.round_rect(4 * s, 16 * s, 60 * s, 48 * s, 6 * s, rgba(bg))
        c.rect(40 * s, 16 * s, 42 * s, 48 * s, WHITE)
    else:
        c.round_rect(4 * s, 4 * s, 60 * s, 60 * s, 10 * s, rgba(bg))
    c.outline(BLACK, max(1, int(2 * s)))
    c.save(rel)


def panel(rel, w, h, fill, border, radius=16, bw=4):
    c = Canvas(w, h)
    c.round_rect(0, 0, w, h, radius, rgba(border))
    c.round_rect(bw, bw, w - bw, h - bw, max(1, radius - bw), rgba(fill))
    c.rect(bw + radius / 2, bw + 2, w - bw - radius / 2, bw + 6, (255, 255, 255, 90))
    c.save(rel)


def ui():
    # Currencies and statistics.
    icon("UI/Common/icon_gold", (250, 190, 30), "coin")
    icon("UI/Common/icon_cash", (80, 200, 250), "gem")
    icon("UI/Common/icon_pt", (120, 220, 90), "bolt")
    for n, (col, g) in enumerate([((230, 70, 60), "sword"), ((120, 200, 90), "star"), ((70, 130, 230), "shield"),
                                  ((250, 160, 40), "star"), ((230, 60, 150), "sword"), ((160, 90, 240), "bolt")], 1):
        icon("UI/Common/stat_icon_%d" % n, col, g, 48)
    # Common widgets.
    panel("UI/Common/popup_bg", 248, 176, (255, 250, 235), (70, 50, 40), 28, 6)
    panel("UI/Common/button_yellow", 160, 60, (255, 205, 40), (120, 70, 10), 22, 5)
    panel("UI/Common/button_gray", 160, 60, (200, 200, 205), (80, 80, 90), 22, 5)
    panel("UI/Common/button_blue", 160, 60, (80, 170, 250), (20, 60, 130), 22, 5)
    panel("UI/Common/input_bg", 256, 48, (255, 255, 255), (150, 150, 160), 12, 3)
    c = Canvas(256, 48)
    c.round_rect(0, 0, 256, 48, 24, (20, 20, 40, 150))
    c.save("UI/Title/message_bg")
    c = Canvas(64, 64)
    for k in range(8):
        ang = k * math.pi / 4
        c.ellipse(32 + 22 * math.cos(ang), 32 + 22 * math.sin(ang), 6, 6, (255, 255, 255, 60 + k * 24))
    c.save("UI/Common/indicator")
    c = Canvas(8, 8, (0, 0, 0, 255))
    c.save("UI/Common/dim")
    # Title screen.
    c = Canvas(180, 320)
    c.vgradient((60, 140, 255, 255), (255, 200, 120, 255))
    for k in range(14):
        rnd = random.Random(k)
        c.star(rnd.randrange(180), rnd.randrange(160), rnd.randrange(2, 5), (255, 255, 255, 200))
    c.ellipse(90, 360, 200, 110, (90, 170, 90, 255))
    c.save("UI/Title/title_bg")
    c = Canvas(300, 140)
    c.round_rect(0, 10, 300, 140, 30, (40, 20, 80, 255))
    c.round_rect(6, 16, 294, 134, 26, (255, 90, 60, 255))
    c.round_rect(6, 16, 294, 70, 26, (255, 130, 80, 255))
    c.star(34, 22, 26, (255, 230, 60, 255))
    c.star(268, 22, 20, (255, 230, 60, 255))
    c.outline((255, 255, 255, 255), 3)
    c.save("UI/Title/title_logo")
    c = Canvas(64, 16)
    c.ellipse(32, 8, 30, 6, (0, 0, 0, 90))
    c.save("UI/Title/shadow")
    # Rewarded video stand-in.
    c = Canvas(90, 160)
    c.vgradient((20, 20, 40, 255), (70, 20, 90, 255))
    c.polygon([(35, 60), (35, 100), (65, 80)], (255, 255, 255, 230))
    c.save("UI/Ad/video_bg")
    icon("UI/Ad/btn_close", (220, 60, 60), "plain", 48)
    # Other screens' pictures: portraits, boxes, items, bonuses, grades, ranks, backgrounds.
    for n in range(1, 6):
        icon("UI/NPC/npc_%d" % n, SKIN[n * 2], "face", 96)
    for k in range(1, 7):
        icon("UI/Box/box_%d_1" % k, SUIT[k], "box")
        icon("UI/Box/box_%d_2" % k, SUIT[k], "open")
    for n in range(0, 8):
        icon("UI/Item/quest_%d" % n, SUIT[n + 4], "star", 48)
        icon("UI/Item/ticket_%d" % n, SUIT[n], "ticket", 48)
    for n in range(0, 10):
        icon("UI/Shop/buff/buff_icon_%d" % n, SUIT[n], "bolt", 48)
        icon("UI/Shop/buff/fire_%d" % n, (250, 100 + n * 12, 30), "star", 48)
    for g in range(1, 6):
        panel("UI/Shop/shop_list_%d" % g, 64, 64, (250, 250, 245), grade_colour(g), 10, 5)
        icon("UI/Rank/rank_%d" % g, grade_colour(6 - g), "star", 48)
    for n in range(0, 17):
        icon("UI/Character/Color/item_color_%d" % n, SUIT[(n - 1) % 16] if n else (200, 200, 200), "plain", 32)
        if n:
            icon("UI/Character/Color/item_skin_%d" % n, SKIN[n - 1], "face", 32)
    for n in range(1, 6):
        c = Canvas(90, 160)
        c.vgradient(rgba(shade(SUIT[n + 5], 0.6)), rgba(shade(SUIT[n], 0.9)))
        c.rect(0, 120, 90, 160, rgba(shade(SUIT[n], 0.5)))
        c.save("UI/Battle/game_bg_%d" % n)
    panel("UI/Battle/messagebox_1", 64, 40, (255, 255, 255), (60, 60, 70), 12, 3)
    panel("UI/Battle/messagebox_2", 64, 40, (255, 240, 200), (120, 80, 30), 12, 3)
    for n in range(1, 6):
        c = Canvas(160, 90)
        c.vgradient(rgba(SUIT[n + 2]), rgba(shade(SUIT[n + 2], 0.5)))
        c.star(130, 45, 30, (255, 240, 120, 255))
        c.save("UI/Shop/Package/banner_big_%d" % n)
    for uid in list(range(1001, 1006)) + list(range(2001, 2011)):
        c = Canvas(64, 64)
        col = SUIT[uid % 16]
        c.ellipse(32, 36, 26, 22, rgba(col))
        c.polygon([(10, 22), (18, 2), (26, 18)], rgba(col))
        c.polygon([(38, 18), (46, 2), (54, 22)], rgba(col))
        c.ellipse(22, 32, 5, 6, WHITE)
        c.ellipse(42, 32, 5, 6, WHITE)
        c.ellipse(22, 33, 2, 3, BLACK)
        c.ellipse(42, 33, 2, 3, BLACK)
        c.outline(BLACK, 2)
        c.save("UI/Boss/boss_list_img_%d" % uid)
    # Effect pictures used by the pooled effects.
    c = Canvas(64, 64)
    c.star(32, 32, 30, (255, 240, 120, 255), 8)
    c.star(32, 32, 16, (255, 255, 255, 255), 8)
    c.save("Effect/hit_spark")
    c = Canvas(32, 32)
    c.ellipse(16, 16, 14, 14, (255, 220, 90, 255))
    c.ellipse(16, 16, 7, 7, (255, 255, 255, 255))
    c.save("Effect/particle")


def inventory_ui():
    # Inventory grid cells, the selection frame, the worn badge, the preview arrow and panels.
    panel("UI/Character/slot_bg", 64, 64, (40, 52, 84), (90, 110, 150), 10, 3)
    panel("UI/Character/slot_active", 64, 64, (235, 240, 250), (120, 140, 190), 10, 3)
    c = Canvas(64, 64)
    gold = (255, 210, 40, 255)
    for x0, y0, x1, y1 in ((0, 0, 64, 5), (0, 59, 64, 64), (0, 0, 5, 64), (59, 0, 64, 64)):
        c.rect(x0, y0, x1, y1, gold)
    c.save("UI/Character/select_frame")
    c = Canvas(24, 24)
    c.ellipse(12, 12, 11, 11, (60, 190, 80, 255))
    c.polygon([(6, 12), (10, 17), (18, 7), (19, 9), (10, 20), (5, 14)], WHITE)
    c.save("UI/Character/equip_badge")
    c = Canvas(32, 32)
    c.polygon([(4, 12), (18, 12), (18, 4), (30, 16), (18, 28), (18, 20), (4, 20)], (255, 200, 40, 255))
    c.outline(BLACK, 2)
    c.save("UI/Common/arrow")
    c = Canvas(96, 96)
    c.round_rect(0, 0, 96, 96, 18, (80, 100, 150, 255))
    c.round_rect(4, 4, 92, 92, 14, (28, 36, 62, 255))
    c.save("UI/Character/panel_dark")
    c = Canvas(340, 500)
    c.round_rect(0, 0, 340, 500, 26, (70, 50, 40, 255))
    c.round_rect(4, 4, 336, 496, 22, (255, 250, 235, 255))
    c.save("UI/Character/popup_large")


# ---------------------------------------------------------------------------------------------
# Sounds

RATE = 22050


def write_wav(rel, samples, rate=RATE):
    path = os.path.join(ROOT, rel + ".wav")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    frames = bytearray()
    for s in samples:
        frames += struct.pack("<h", int(max(-1.0, min(1.0, s)) * 30000))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))
    WRITTEN.append(path)


def tone(freqs, dur, rate=RATE, kind="sine", decay=6.0, vol=0.5, sweep=0.0, noise=0.0, seed=1):
    rnd = random.Random(seed)
    out = []
    n = int(dur * rate)
    phase = [0.0] * len(freqs)
    for i in range(n):
        t = i / rate
        env = math.exp(-decay * t) * min(1.0, i / (0.004 * rate + 1))
        s = 0.0
        for k, f in enumerate(freqs):
            phase[k] += 2 * math.pi * f * (1 + sweep * t) / rate
            if kind == "square":
                s += 1.0 if math.sin(phase[k]) >= 0 else -1.0
            elif kind == "tri":
                s += 2 / math.pi * math.asin(math.sin(phase[k]))
            else:
                s += math.sin(phase[k])
        s /= max(1, len(freqs))
        if noise:
            s = s * (1 - noise) + (rnd.random() * 2 - 1) * noise
        out.append(s * env * vol)
    return out


def seq(*parts):
    out = []
    for p in parts:
        out += p
    return out


def music(rel, notes, bpm, rate=11025, bass=True, seed=0):
    """A short loop: a square-wave melody over a triangle bass, one note per beat division."""
    beat = 60.0 / bpm / 2
    out = []
    for k, note in enumerate(notes):
        f = 0 if note is None else 440.0 * 2 ** ((note - 69) / 12.0)
        n = int(beat * rate)
        for i in range(n):
            t = i / rate
            env = min(1.0, i / 80.0) * math.exp(-3.0 * t)
            s = 0.0
            if f:
                s += 0.22 * (1.0 if math.sin(2 * math.pi * f * t) >= 0 else -1.0) * env
            if bass:
                bf = 440.0 * 2 ** (((notes[k - k % 4] or 60) - 24 - 69) / 12.0)
                s += 0.3 * 2 / math.pi * math.asin(math.sin(2 * math.pi * bf * t))
            out.append(s)
    write_wav(rel, out, rate)


def sounds():
    C = 60
    music("Sound/BGM/title", [C + 7, C + 12, C + 16, C + 12, C + 14, C + 12, C + 7, None,
                              C + 5, C + 9, C + 12, C + 9, C + 11, C + 7, C + 4, None], 132)
    music("Sound/BGM/main", [C, C + 4, C + 7, C + 4, C + 5, C + 9, C + 12, C + 9,
                             C + 7, C + 11, C + 14, C + 11, C + 12, C + 7, C + 4, C], 112)
    music("Sound/BGM/training", [C + 2, C + 5, C + 9, C + 5, C + 2, C + 5, C + 9, C + 12,
                                 C, C + 4, C + 7, C + 4, C, C + 4, C + 7, C + 11], 140)
    music("Sound/BGM/battle_1", [C - 3, C - 3, C + 4, C - 3, C + 2, C - 3, C + 5, C + 4,
                                 C - 5, C - 5, C + 2, C - 5, C, C - 5, C + 4, C + 2], 160)
    music("Sound/BGM/battle_2", [C - 5, C + 2, C - 5, C + 3, C - 5, C + 5, C + 3, C + 2,
                                 C - 7, C, C - 7, C + 2, C - 7, C + 3, C + 2, C], 168)
    music("Sound/BGM/quest_start", [C + 12, C + 7, C + 9, C + 4, C + 5, C + 7, C + 12, None], 120)
    music("Sound/BGM/quest_complete", [C + 7, C + 12, C + 16, C + 19, C + 24, None, C + 24, None], 120)

    fx = {
        "button": tone([880], 0.08, decay=30),
        "use_product": seq(tone([660], 0.08, decay=10), tone([990], 0.16, decay=12)),
        "rullet_start": tone([300], 0.35, kind="square", decay=4, vol=0.3, sweep=3.0),
        "rullet_end": seq(tone([784], 0.1, decay=12), tone([1046], 0.25, decay=8)),
        "box_open_start": tone([200], 0.4, kind="tri", decay=3, sweep=1.5),
        "box_open": tone([120], 0.3, noise=0.6, decay=10, vol=0.6),
        "box_open_item": seq(tone([1046, 1318], 0.12, decay=10), tone([1568], 0.2, decay=8)),
        "equip": tone([523, 659], 0.15, decay=14),
        "click_inventory": tone([1200], 0.05, decay=40, vol=0.4),
        "sell_equip": seq(tone([700], 0.08, decay=12), tone([500], 0.14, decay=10)),
        "upgrade": seq(tone([523], 0.08), tone([659], 0.08), tone([784], 0.08), tone([1046], 0.25, decay=5)),
        "slide": tone([400], 0.2, noise=0.3, decay=8, sweep=2.0, vol=0.3),
        "training_ani": tone([250], 0.12, kind="tri", decay=18),
        "training_complete": seq(tone([784], 0.1), tone([988], 0.1), tone([1175], 0.3, decay=5)),
        "hero_fall": tone([500], 0.25, kind="tri", decay=8, sweep=-2.5),
        "hero_damage": tone([150], 0.18, noise=0.5, decay=14, vol=0.7),
        "hero_sp": tone([220, 330], 0.5, kind="square", decay=3, sweep=2.0, vol=0.3),
        "hero_fire_start_1": tone([900], 0.08, kind="square", decay=25, sweep=-4.0, vol=0.25),
        "hero_fire_start_2": tone([760], 0.08, kind="square", decay=25, sweep=-4.0, vol=0.25),
        "hero_fire_hit": tone([180], 0.1, noise=0.7, decay=25, vol=0.6),
        "enemy_dead_start": tone([90], 0.6, noise=0.5, decay=4, vol=0.8),
        "enemy_dead_end": tone([600], 0.4, kind="tri", decay=5, sweep=-1.8),
        "battle_win": seq(tone([523], 0.12), tone([659], 0.12), tone([784], 0.12), tone([1046], 0.5, decay=3)),
        "battle_lose": seq(tone([392], 0.2, kind="tri"), tone([330], 0.2, kind="tri"), tone([262], 0.5, kind="tri", decay=3)),
    }
    for name, samples in fx.items():
        write_wav("Sound/Effect/" + name, samples)


def hub_art():
    """The hub's banner pages and its tab highlight."""
    looks = [
        ((255, 120, 60), (150, 30, 80), "gem", (80, 200, 250)),
        ((250, 200, 40), (170, 90, 10), "coin", (250, 190, 30)),
        ((110, 210, 120), (20, 100, 70), "bolt", (120, 220, 90)),
        ((140, 120, 250), (50, 30, 140), "box", (200, 120, 60)),
        ((60, 170, 250), (20, 50, 140), "star", (255, 220, 80)),
    ]
    for n, (top, bottom, glyph, col) in enumerate(looks, 1):
        c = Canvas(238, 85)
        c.round_rect(0, 0, 238, 85, 12, rgba(bottom))
        c.vgradient(rgba(top, 255), rgba(bottom, 255), 3, 3, 235, 82)
        for k in range(7):
            c.star(20 + k * 33, 14 + (k % 3) * 26, 4, (255, 255, 255, 120))
        c.ellipse(180, 46, 34, 34, (255, 255, 255, 70))
        if glyph in ("gem", "box"):
            c.polygon([(180, 16), (206, 38), (180, 74), (154, 38)], rgba(col)) if glyph == "gem" else \
                c.rect(156, 30, 204, 70, rgba(col))
            if glyph == "box":
                c.rect(152, 22, 208, 34, rgba(shade(col, 1.2)))
                c.rect(176, 22, 184, 70, (250, 210, 60, 255))
        elif glyph == "coin":
            c.ellipse(180, 46, 26, 26, rgba(col))
            c.ellipse(180, 46, 18, 18, rgba(shade(col, 1.15)))
            c.rect(176, 32, 184, 60, rgba(shade(col, 0.7)))
        elif glyph == "bolt":
            c.polygon([(186, 14), (162, 50), (178, 50), (172, 80), (200, 38), (184, 38)], (255, 250, 200, 255))
        else:
            c.star(180, 46, 28, rgba(col))
        # A ribbon for the sale text area on the left.
        c.round_rect(14, 54, 120, 74, 8, (255, 255, 255, 200))
        c.round_rect(14, 18, 134, 44, 8, (0, 0, 0, 60))
        c.save("UI/Hub/banner_%d" % n)
    panel("UI/Hub/tab_bg", 66, 60, (70, 150, 245), (30, 70, 160), 14, 3)


def box_art():
    """Reward chests, closed and open, per box kind (they replace the plain box icons), and the
    glow behind an opening chest."""
    looks = {
        1: ((150, 100, 60), (110, 110, 120)),   # old: worn wood, iron bands
        2: ((60, 150, 220), (210, 215, 225)),   # plain: blue, steel
        3: ((150, 70, 210), (250, 200, 60)),    # super: purple, gold
        4: ((220, 50, 60), (255, 215, 70)),     # hyper: red, gold
        5: ((80, 170, 90), (250, 200, 60)),
        6: ((40, 40, 60), (200, 120, 250)),
    }
    for kind, (wood, metal) in looks.items():
        dark, light = shade(wood, 0.65), shade(wood, 1.25)
        # Closed: a lid with a rounded top over the body, bands, a lock.
        c = Canvas(128, 128)
        c.ellipse(64, 118, 50, 7, (0, 0, 0, 70))
        c.round_rect(14, 58, 114, 114, 8, rgba(wood))
        c.rect(14, 58, 114, 66, rgba(dark))
        c.round_rect(12, 26, 116, 62, 22, rgba(light))
        c.rect(12, 44, 116, 62, rgba(light))
        c.rect(12, 54, 116, 62, rgba(wood))
        for x in (26, 94):
            c.rect(x, 28, x + 8, 114, rgba(metal))
        c.rect(12, 58, 116, 63, rgba(shade(metal, 0.8)))
        c.round_rect(52, 50, 76, 78, 4, rgba(metal))
        c.ellipse(64, 62, 4, 4, rgba(shade(metal, 0.4)))
        c.rect(62, 62, 66, 71, rgba(shade(metal, 0.4)))
        c.outline(BLACK, 3)
        c.save("UI/Box/box_%d_1" % kind)
        # Open: the lid thrown back, the inside glowing, sparkles rising.
        c = Canvas(128, 128)
        for k in range(9):
            ang = math.pi * (0.1 + 0.8 * k / 8)
            x2, y2 = 64 + 70 * math.cos(ang), 62 - 70 * math.sin(ang)
            c.line(64, 62, x2, y2, 7, (255, 240, 150, 110))
        c.ellipse(64, 118, 50, 7, (0, 0, 0, 70))
        c.polygon([(16, 40), (30, 6), (98, 6), (112, 40)], rgba(light))
        c.polygon([(26, 34), (36, 12), (92, 12), (102, 34)], rgba(dark))
        c.round_rect(14, 58, 114, 114, 8, rgba(wood))
        c.rect(18, 52, 110, 64, (255, 236, 150, 255))
        c.ellipse(64, 56, 40, 8, (255, 250, 210, 255))
        for x in (26, 94):
            c.rect(x, 64, x + 8, 114, rgba(metal))
        c.round_rect(52, 66, 76, 86, 4, rgba(metal))
        c.outline(BLACK, 3)
        c.star(40, 30, 8, (255, 255, 255, 255), 4)
        c.star(88, 22, 10, (255, 250, 180, 255), 4)
        c.star(64, 40, 6, (255, 255, 255, 255), 4)
        c.save("UI/Box/box_%d_2" % kind)
    # A soft round glow, drawn large behind the chest while it opens.
    c = Canvas(128, 128)
    for r in range(60, 0, -4):
        a = int(90 * (1 - r / 60.0)) + 10
        c.ellipse(64, 64, r, r, (255, 230, 140, a))
    c.save("Effect/box_glow")


def main():
    random.seed(7)
    hero_parts()
    ui()
    hub_art()
    box_art()
    inventory_ui()
    sounds()
    import gen_training_assets
    gen_training_assets.draw(sys.modules[__name__])
    import gen_shop_assets
    gen_shop_assets.draw(sys.modules[__name__])
    import gen_quests_assets
    gen_quests_assets.draw(sys.modules[__name__])
    import gen_monster_assets
    gen_monster_assets.draw(sys.modules[__name__])
    # Last: one picture per currency, reward kind, stat, bonus and tab, over the older ones.
    import gen_icon_assets
    gen_icon_assets.draw(sys.modules[__name__])
    total = sum(os.path.getsize(p) for p in WRITTEN)
    print("wrote %d files, %d KiB" % (len(WRITTEN), total // 1024), file=sys.stderr)


if __name__ == "__main__":
    main()
