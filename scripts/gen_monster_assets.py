#!/usr/bin/env python3
"""Monster art: the fifteen monsters of the monster table (battle figure and boss-list picture in
one), their hit and death frames, the training targets, the quest givers' portraits, and the
"knocked out" stars over a hero the monster hit, and the heroes' hands in each skin's colour
(laid over the attacking arm, whose own hand is drawn in one colour for every skin).

Every monster is its own figure drawn after its name (a slime is a blob, a golem stacked stone,
a mole a mound with claws), so no two share a silhouette. Run alone to redraw only these
(python3 scripts/gen_monster_assets.py), or through gen_assets.py, which calls draw().
"""
import math
import os
import sys

S = 128  # monster canvas size

# Frames of a figure: the idle picture, a flinch on a hit, the knocked-out body.
POSES = ("idle", "hit", "dead")


def draw(ga):
    Canvas, rgba, shade, BLACK, WHITE = ga.Canvas, ga.rgba, ga.shade, ga.BLACK, ga.WHITE

    def eyes(c, pts, r, pose, white=WHITE, pupil=BLACK, glow=None):
        """Eyes at pts: open (idle), squeezed shut (hit) or crossed out (dead)."""
        for (x, y) in pts:
            if pose == "idle":
                c.ellipse(x, y, r, r * 1.1, glow or white)
                if not glow:
                    c.ellipse(x, y + r * 0.15, r * 0.5, r * 0.6, pupil)
            elif pose == "hit":
                c.line(x - r, y - r * 0.6, x + r * 0.6, y, 2.5, pupil)
                c.line(x + r * 0.6, y, x - r, y + r * 0.6, 2.5, pupil)
            else:
                c.line(x - r, y - r, x + r, y + r, 3, pupil)
                c.line(x + r, y - r, x - r, y + r, 3, pupil)

    def mouth(c, x, y, w, pose, col=BLACK):
        if pose == "idle":
            c.rect(x - w / 2, y, x + w / 2, y + 3, col)
        elif pose == "hit":
            c.ellipse(x, y + 2, w * 0.3, w * 0.35, col)
        else:
            c.line(x - w / 2, y + 3, x + w / 2, y, 2, col)

    def crown(c, cx, top, w, col=(255, 210, 50, 255)):
        h = w * 0.55
        pts = [(cx - w / 2, top + h), (cx - w / 2, top), (cx - w / 4, top + h * 0.5), (cx, top - h * 0.1),
               (cx + w / 4, top + h * 0.5), (cx + w / 2, top), (cx + w / 2, top + h)]
        c.polygon(pts, col)
        c.ellipse(cx, top + h * 0.6, w * 0.08, w * 0.08, (230, 40, 60, 255))

    # ---- the monsters, each as (canvas, pose) -> None ----

    def slime_king(c, p):
        g = (90, 200, 90)
        c.ellipse(64, 96, 56, 30, rgba(shade(g, 0.75)))
        c.polygon([(10, 100), (24, 52), (44, 30), (84, 30), (104, 52), (118, 100)], rgba(g))
        c.ellipse(64, 54, 40, 28, rgba(g))
        c.ellipse(44, 44, 10, 7, (200, 255, 200, 200))
        for x in (22, 58, 98):
            c.ellipse(x, 112, 7, 9, rgba(g))  # drips
        crown(c, 64, 12, 44)
        eyes(c, [(48, 64), (80, 64)], 8, p)
        mouth(c, 64, 82, 20, p)

    def steel_golem(c, p):
        m = (150, 160, 175)
        c.rect(34, 92, 56, 124, rgba(shade(m, 0.7)))     # legs
        c.rect(72, 92, 94, 124, rgba(shade(m, 0.7)))
        c.rect(24, 46, 104, 96, rgba(m))                 # chest block
        c.rect(2, 44, 26, 104, rgba(shade(m, 0.85)))     # huge arms
        c.rect(102, 44, 126, 104, rgba(shade(m, 0.85)))
        c.rect(0, 100, 28, 116, rgba(shade(m, 0.6)))     # fists
        c.rect(100, 100, 128, 116, rgba(shade(m, 0.6)))
        c.rect(42, 10, 86, 48, rgba(shade(m, 1.1)))      # small square head
        for (x, y) in ((30, 52), (96, 52), (30, 88), (96, 88)):
            c.ellipse(x, y, 3, 3, rgba(shade(m, 0.5)))   # rivets
        eyes(c, [(54, 28), (74, 28)], 5, p, glow=(120, 220, 255, 255) if p == "idle" else None)
        mouth(c, 64, 38, 16, p)

    def fire_dragon(c, p):
        r = (220, 60, 40)
        c.polygon([(8, 30), (44, 56), (30, 86)], rgba(shade(r, 0.7)))     # wings
        c.polygon([(120, 30), (84, 56), (98, 86)], rgba(shade(r, 0.7)))
        c.polygon([(90, 100), (124, 112), (118, 124), (84, 112)], rgba(r))  # tail
        c.ellipse(64, 94, 32, 28, rgba(r))                                 # body
        c.ellipse(64, 100, 18, 20, (255, 200, 120, 255))                   # belly
        c.ellipse(64, 46, 28, 24, rgba(r))                                 # head
        c.polygon([(42, 30), (36, 6), (52, 26)], (255, 230, 180, 255))      # horns
        c.polygon([(86, 30), (92, 6), (76, 26)], (255, 230, 180, 255))
        c.ellipse(64, 60, 16, 10, rgba(shade(r, 1.2)))                     # snout
        if p == "idle":
            c.polygon([(58, 66), (70, 66), (64, 84)], (255, 200, 40, 255))  # flame breath
        eyes(c, [(52, 42), (76, 42)], 6, p, pupil=(255, 220, 0, 255) if p == "idle" else BLACK)

    def shadow_ninja(c, p):
        n = (70, 50, 110)
        c.polygon([(40, 124), (50, 70), (78, 70), (88, 124)], rgba(n))     # legs
        c.polygon([(30, 50), (98, 50), (88, 96), (40, 96)], rgba(shade(n, 1.1)))
        c.line(30, 56, 8, 86, 9, rgba(n))                                  # arms
        c.line(98, 56, 120, 40, 9, rgba(n))
        c.star(120, 34, 10, (200, 200, 220, 255), 4)                       # shuriken
        c.ellipse(64, 30, 22, 24, rgba(shade(n, 0.8)))                     # hood
        c.rect(40, 24, 88, 36, (240, 220, 200, 255))                       # eye slit
        c.polygon([(84, 20), (118, 12), (112, 22), (86, 28)], (200, 40, 60, 255))  # scarf tail
        eyes(c, [(55, 30), (73, 30)], 4, p)

    def runaway_robot(c, p):
        b = (240, 140, 40)
        c.rect(60, 2, 68, 22, BLACK)                                       # antenna
        c.ellipse(64, 4, 6, 6, (255, 60, 60, 255))
        c.round_rect(30, 18, 98, 60, 8, rgba(b))                           # boxy head
        c.round_rect(22, 60, 106, 110, 6, rgba(shade(b, 0.85)))            # body
        c.rect(34, 70, 94, 98, (60, 60, 70, 255))                          # panel
        for k in range(3):
            c.rect(40 + 18 * k, 78, 52 + 18 * k, 90, ((255, 60, 60), (255, 220, 40), (60, 220, 90))[k] + (255,))
        c.round_rect(20, 108, 108, 126, 8, (60, 60, 70, 255))              # wheels track
        for x in (34, 64, 94):
            c.ellipse(x, 117, 7, 7, (160, 160, 170, 255))
        c.polygon([(4, 64), (22, 66), (22, 78), (10, 92)], rgba(b))        # claw arms
        c.polygon([(124, 64), (106, 66), (106, 78), (118, 92)], rgba(b))
        eyes(c, [(50, 38), (78, 38)], 7, p, glow=(255, 50, 50, 255) if p == "idle" else None)
        if p != "dead":
            c.star(108, 20, 9, (255, 250, 120, 255), 4)                    # sparks

    def instructor_robot(c, p):
        b = (70, 120, 80)
        c.ellipse(64, 118, 44, 9, (60, 60, 60, 255))                       # round base
        c.rect(48, 84, 80, 116, (90, 90, 100, 255))
        c.ellipse(64, 70, 38, 26, rgba(shade(b, 1.1)))                     # round body
        c.ellipse(64, 44, 30, 28, (200, 205, 210, 255))                    # dome head
        c.polygon([(24, 30), (104, 30), (92, 12), (36, 12)], rgba(b))       # drill hat
        c.rect(20, 28, 108, 36, rgba(shade(b, 0.6)))                       # brim
        c.star(64, 20, 7, (255, 220, 60, 255))
        c.line(30, 70, 6, 50, 6, (90, 90, 100, 255))                       # pointing arm
        c.ellipse(6, 48, 6, 6, (200, 205, 210, 255))
        c.ellipse(92, 60, 6, 4, (255, 220, 60, 255))                       # whistle
        eyes(c, [(52, 48), (76, 48)], 6, p)
        mouth(c, 64, 60, 18, p)

    def giant_mole(c, p):
        m = (130, 85, 55)
        c.ellipse(64, 118, 62, 14, (110, 80, 40, 255))                     # dirt mound
        for x in (14, 40, 90, 116):
            c.ellipse(x, 108, 10, 7, (140, 100, 55, 255))
        c.ellipse(64, 74, 34, 44, rgba(m))                                 # tall body out of the ground
        c.ellipse(64, 88, 20, 22, (200, 160, 120, 255))                    # belly
        c.ellipse(64, 58, 12, 9, (250, 150, 170, 255))                     # pink nose
        for side in (-1, 1):                                               # big digging claws, raised
            x = 64 + side * 48
            c.line(64 + side * 28, 76, x, 40, 10, rgba(m))
            c.ellipse(x, 34, 14, 10, (240, 200, 170, 255))
            for k in range(3):
                c.polygon([(x - 10 + 8 * k, 28), (x - 6 + 8 * k, 28), (x - 8 + 8 * k, 14)], WHITE)
        if p == "idle":
            c.line(42, 42, 50, 44, 3, BLACK)                               # tiny squinting eyes
            c.line(78, 44, 86, 42, 3, BLACK)
        else:
            eyes(c, [(46, 42), (82, 42)], 4, p)
        c.rect(58, 68, 64, 76, WHITE)                                      # buck teeth
        c.rect(65, 68, 71, 76, WHITE)

    def spider_queen(c, p):
        v = (120, 40, 150)
        for side in (-1, 1):                                               # eight legs
            for k in range(4):
                y = 62 + 12 * k
                kx = 64 + side * (40 + 6 * k)
                c.line(64, y, kx, y - 18, 5, rgba(shade(v, 0.6)))
                c.line(kx, y - 18, 64 + side * (58 + 2 * k), y + 26, 5, rgba(shade(v, 0.6)))
        c.ellipse(64, 88, 30, 28, rgba(v))                                 # abdomen
        c.polygon([(64, 76), (74, 88), (64, 104), (54, 88)], (230, 40, 60, 255))  # hourglass
        c.ellipse(64, 52, 22, 18, rgba(shade(v, 1.2)))                     # head
        crown(c, 64, 20, 30)
        eyes(c, [(54, 50), (74, 50), (60, 60), (68, 60)], 4, p, white=(250, 80, 80, 255))
        c.polygon([(58, 66), (62, 76), (64, 66)], WHITE)                   # fangs
        c.polygon([(64, 66), (66, 76), (70, 66)], WHITE)

    def ice_witch(c, p):
        i = (120, 190, 240)
        c.polygon([(64, 40), (110, 126), (18, 126)], rgba(i))              # robe
        c.polygon([(64, 60), (86, 126), (42, 126)], (230, 245, 255, 255))
        c.ellipse(64, 48, 16, 17, (220, 235, 250, 255))                    # pale face
        c.polygon([(64, 0), (88, 34), (40, 34)], rgba(shade(i, 0.6)))       # pointed hat
        c.ellipse(64, 34, 34, 6, rgba(shade(i, 0.5)))                      # brim
        c.line(108, 28, 116, 120, 4, (200, 220, 240, 255))                 # staff
        c.star(108, 24, 12, (200, 240, 255, 255), 6)                       # snowflake
        c.polygon([(26, 70), (6, 62), (30, 82)], (200, 240, 255, 255))       # ice shard
        eyes(c, [(58, 46), (70, 46)], 3, p, pupil=(40, 80, 160, 255))
        mouth(c, 64, 56, 8, p, (90, 60, 140, 255))

    def lightning_warrior(c, p):
        y_ = (250, 210, 40)
        c.rect(44, 90, 58, 126, (60, 60, 90, 255))                         # legs
        c.rect(70, 90, 84, 126, (60, 60, 90, 255))
        c.polygon([(34, 50), (94, 50), (86, 94), (42, 94)], rgba(y_))       # breastplate
        c.polygon([(64, 56), (56, 74), (66, 74), (60, 90), (76, 66), (66, 66)], (80, 80, 120, 255))
        c.ellipse(64, 32, 18, 18, (255, 220, 185, 255))                    # head
        c.polygon([(44, 22), (50, 2), (58, 16), (64, 0), (70, 16), (78, 2), (84, 22)], rgba(y_))  # spiky helm
        c.line(94, 60, 112, 44, 8, (255, 220, 185, 255))                   # sword arm
        c.polygon([(108, 46), (126, 4), (116, 30), (124, 28), (112, 54)], (255, 250, 150, 255))  # bolt blade
        c.line(34, 60, 20, 84, 8, (255, 220, 185, 255))
        eyes(c, [(57, 32), (71, 32)], 3, p)
        mouth(c, 64, 40, 8, p)

    def deep_octopus(c, p):
        o = (230, 100, 150)
        for k in range(8):                                                 # wavy tentacles
            x0 = 22 + k * 12
            pts = []
            for t in range(8):
                pts.append((x0 + 6 * math.sin(t * 0.9 + k), 70 + t * 7))
            for a, b in zip(pts, pts[1:]):
                c.line(a[0], a[1], b[0], b[1], 9 - 0.5 * pts.index(a), rgba(shade(o, 0.85)))
        c.ellipse(64, 46, 40, 40, rgba(o))                                 # big head
        for (x, y) in ((44, 22), (82, 30), (60, 14)):
            c.ellipse(x, y, 5, 5, rgba(shade(o, 1.2)))                     # spots
        eyes(c, [(48, 54), (80, 54)], 9, p)
        if p == "idle":
            c.ellipse(64, 72, 6, 5, rgba(shade(o, 0.6)))                   # pursed mouth

    def lava_giant(c, p):
        r = (80, 50, 45)
        c.rect(30, 92, 56, 126, rgba(r))
        c.rect(72, 92, 98, 126, rgba(r))
        c.polygon([(6, 34), (122, 34), (104, 96), (24, 96)], rgba(shade(r, 1.1)))  # wide shoulders
        c.ellipse(64, 24, 20, 18, rgba(r))                                 # small head sunk in
        for (xa, ya, xb, yb) in ((20, 44, 44, 70), (44, 70, 36, 92), (90, 40, 76, 66), (76, 66, 96, 90),
                                 (58, 50, 70, 80)):
            c.line(xa, ya, xb, yb, 4, (255, 130, 30, 255))                 # glowing cracks
        c.ellipse(14, 100, 14, 14, rgba(r))                                # fists
        c.ellipse(114, 100, 14, 14, rgba(r))
        c.star(64, 6, 8, (255, 160, 40, 255))                              # lava crest
        eyes(c, [(56, 24), (72, 24)], 4, p, glow=(255, 170, 40, 255) if p == "idle" else None,
             pupil=(255, 200, 80, 255))

    def machine_emperor(c, p):
        g = (220, 180, 60)
        c.polygon([(20, 50), (108, 50), (124, 126), (4, 126)], (150, 30, 50, 255))  # cape
        c.round_rect(34, 54, 94, 112, 6, rgba(g))                          # armour
        c.ellipse(64, 82, 14, 14, rgba(shade(g, 0.6)))                     # gear
        for k in range(8):
            a = k * math.pi / 4
            c.rect(64 + 16 * math.cos(a) - 3, 82 + 16 * math.sin(a) - 3, 64 + 16 * math.cos(a) + 3,
                   82 + 16 * math.sin(a) + 3, rgba(shade(g, 0.6)))
        c.round_rect(42, 20, 86, 56, 4, (170, 175, 185, 255))              # metal face
        crown(c, 64, 2, 52)
        c.rect(46, 112, 60, 126, (90, 90, 100, 255))
        c.rect(68, 112, 82, 126, (90, 90, 100, 255))
        eyes(c, [(54, 36), (74, 36)], 5, p, glow=(120, 255, 160, 255) if p == "idle" else None)
        mouth(c, 64, 46, 14, p)

    def dark_knight(c, p):
        k = (50, 50, 65)
        c.rect(42, 92, 58, 126, rgba(k))
        c.rect(70, 92, 86, 126, rgba(k))
        c.round_rect(36, 48, 92, 96, 6, rgba(shade(k, 1.2)))               # plate
        c.polygon([(8, 52), (40, 52), (40, 84), (24, 100), (8, 84)], (110, 20, 40, 255))  # shield
        c.line(24, 60, 24, 90, 3, (200, 200, 210, 255))
        c.rect(100, 6, 106, 92, (210, 210, 225, 255))                      # long sword up
        c.rect(92, 86, 114, 92, (140, 110, 40, 255))
        c.round_rect(44, 10, 84, 50, 10, rgba(shade(k, 1.4)))              # helmet
        c.polygon([(62, 10), (66, 10), (72, 0), (58, 0)], (110, 20, 40, 255))  # plume
        c.rect(48, 26, 80, 32, BLACK)                                      # visor slit
        eyes(c, [(56, 29), (72, 29)], 3, p, glow=(255, 60, 60, 255) if p == "idle" else None,
             pupil=(200, 200, 210, 255))

    def final_villain(c, p):
        v = (40, 20, 50)
        c.polygon([(64, 30), (126, 126), (2, 126)], (160, 20, 30, 255))     # huge cape
        c.polygon([(64, 40), (100, 126), (28, 126)], rgba(v))               # dark suit
        c.ellipse(64, 34, 20, 22, (150, 140, 170, 255))                    # grey face
        c.polygon([(46, 22), (30, 0), (52, 16)], (40, 20, 50, 255))         # horns
        c.polygon([(82, 22), (98, 0), (76, 16)], (40, 20, 50, 255))
        c.polygon([(14, 60), (2, 44), (26, 56)], (255, 220, 60, 255))       # cape collar points
        c.polygon([(114, 60), (126, 44), (102, 56)], (255, 220, 60, 255))
        c.ellipse(64, 76, 8, 8, (255, 220, 60, 255))                       # emblem
        eyes(c, [(56, 32), (72, 32)], 4, p, glow=(255, 255, 90, 255) if p == "idle" else None)
        if p == "idle":
            c.polygon([(52, 44), (76, 44), (64, 50)], BLACK)               # grin
        else:
            mouth(c, 64, 44, 12, p)

    MONSTERS = {
        1001: slime_king, 1002: steel_golem, 1003: fire_dragon, 1004: shadow_ninja, 1005: runaway_robot,
        2001: instructor_robot, 2002: giant_mole, 2003: spider_queen, 2004: ice_witch, 2005: lightning_warrior,
        2006: deep_octopus, 2007: lava_giant, 2008: machine_emperor, 2009: dark_knight, 2010: final_villain,
    }

    def finish(c, pose):
        if pose == "hit":
            # A white flash over the flinching figure.
            for i in range(0, len(c.px), 4):
                if c.px[i + 3]:
                    for k in range(3):
                        c.px[i + k] = min(255, c.px[i + k] + (255 - c.px[i + k]) * 2 // 5)
        elif pose == "dead":
            # Knocked out: drained of colour.
            for i in range(0, len(c.px), 4):
                if c.px[i + 3]:
                    grey = (c.px[i] * 3 + c.px[i + 1] * 6 + c.px[i + 2]) // 10
                    for k in range(3):
                        c.px[i + k] = (c.px[i + k] + grey * 2) // 3 * 3 // 4

    for uid, fn in MONSTERS.items():
        for pose in POSES:
            c = Canvas(S, S)
            fn(c, pose)
            c.outline(BLACK, 2)
            finish(c, pose)
            suffix = "" if pose == "idle" else "_" + pose
            c.save("UI/Boss/boss_list_img_%d%s" % (uid, suffix))

    # ---- training targets by kind: live, broken; each its own shape ----

    def target_normal(c, broken):
        sand = (200, 170, 120)
        c.rect(44, 96, 52, 122, (120, 90, 60, 255))
        c.round_rect(24, 118, 72, 128, 4, (120, 90, 60, 255))
        if broken:
            c.polygon([(20, 100), (40, 64), (56, 70), (40, 110)], rgba(sand))
            c.polygon([(50, 60), (80, 72), (70, 104), (52, 96)], rgba(shade(sand, 0.9)))
            c.star(48, 62, 12, (255, 240, 160, 255))
            return
        c.ellipse(48, 60, 30, 40, rgba(sand))           # sandbag
        c.rect(18, 40, 78, 46, (150, 110, 70, 255))      # rope bands
        c.rect(18, 78, 78, 84, (150, 110, 70, 255))
        c.ellipse(48, 22, 16, 14, rgba(shade(sand, 1.05)))  # bag head
        c.ellipse(48, 62, 12, 12, (255, 255, 255, 220))  # target mark
        c.ellipse(48, 62, 7, 7, (230, 60, 60, 255))

    def target_gold(c, broken):
        g = (250, 196, 40)
        c.round_rect(22, 118, 74, 128, 4, rgba(shade(g, 0.6)))
        if broken:
            c.polygon([(16, 116), (30, 70), (48, 80), (40, 118)], rgba(g))
            c.ellipse(66, 100, 18, 16, rgba(shade(g, 0.9)))
            c.star(48, 70, 12, (255, 255, 200, 255))
            return
        c.ellipse(48, 86, 30, 32, rgba(g))               # round golden body
        c.ellipse(48, 34, 22, 20, rgba(shade(g, 1.1)))   # round head
        c.rect(46, 2, 50, 16, rgba(shade(g, 0.6)))       # antenna
        c.star(48, 4, 7, (255, 250, 200, 255))
        c.ellipse(40, 32, 5, 5, WHITE)
        c.ellipse(56, 32, 5, 5, WHITE)
        c.ellipse(48, 86, 12, 12, (255, 240, 170, 255))  # coin badge
        c.rect(46, 78, 50, 94, rgba(shade(g, 0.6)))

    def target_cash(c, broken):
        b = (90, 200, 250)
        if broken:
            for (x, y) in ((22, 100), (50, 110), (72, 96), (40, 80)):
                c.polygon([(x, y - 14), (x + 10, y), (x, y + 14), (x - 10, y)], rgba(b))
            c.star(48, 70, 12, (230, 250, 255, 255))
            return
        c.polygon([(48, 4), (84, 52), (48, 124), (12, 52)], rgba(b))   # crystal robot
        c.polygon([(48, 16), (70, 52), (48, 104), (26, 52)], rgba(shade(b, 1.25)))
        c.line(12, 52, 0, 80, 6, rgba(shade(b, 0.7)))
        c.line(84, 52, 96, 80, 6, rgba(shade(b, 0.7)))
        c.ellipse(40, 46, 4, 4, BLACK)
        c.ellipse(56, 46, 4, 4, BLACK)

    def target_money(c, broken):
        m = (240, 150, 50)
        if broken:
            c.ellipse(30, 112, 20, 12, rgba(m))
            c.ellipse(66, 106, 22, 14, rgba(shade(m, 0.9)))
            for (x, y) in ((20, 80), (76, 74), (48, 90)):
                c.ellipse(x, y, 7, 7, (255, 220, 80, 255))
            return
        c.ellipse(48, 80, 42, 42, rgba(m))               # money bag
        c.polygon([(30, 36), (66, 36), (58, 48), (38, 48)], rgba(shade(m, 0.8)))  # tied neck
        c.polygon([(28, 20), (48, 34), (68, 20), (62, 38), (34, 38)], rgba(shade(m, 1.1)))
        c.rect(44, 64, 52, 104, (255, 240, 200, 255))    # the sign
        c.rect(34, 70, 62, 76, (255, 240, 200, 255))
        c.rect(34, 90, 62, 96, (255, 240, 200, 255))
        c.ellipse(36, 56, 4, 4, BLACK)
        c.ellipse(60, 56, 4, 4, BLACK)

    def target_pt(c, broken):
        s = (120, 210, 100)
        if broken:
            c.polygon([(14, 124), (24, 92), (44, 100), (40, 124)], rgba(s))
            c.polygon([(50, 124), (58, 86), (82, 96), (80, 124)], rgba(shade(s, 0.85)))
            c.star(48, 74, 12, (230, 255, 220, 255))
            return
        hexagon = [(48 + 40 * math.cos(a), 70 + 44 * math.sin(a)) for a in [k * math.pi / 3 for k in range(6)]]
        c.polygon(hexagon, rgba(s))                      # stone slab
        c.polygon([(48 + 24 * math.cos(a), 70 + 26 * math.sin(a)) for a in [k * math.pi / 3 for k in range(6)]],
                  rgba(shade(s, 1.25)))
        c.rect(10, 112, 30, 126, rgba(shade(s, 0.6)))    # stubby feet
        c.rect(66, 112, 86, 126, rgba(shade(s, 0.6)))
        c.ellipse(40, 62, 5, 5, BLACK)
        c.ellipse(56, 62, 5, 5, BLACK)
        c.star(48, 84, 8, WHITE, 4)

    targets = {0: target_normal, 1: target_gold, 7: target_cash, 8: target_money, 9: target_pt}
    for kind, fn in targets.items():
        for broken in (False, True):
            c = Canvas(96, 128)
            fn(c, broken)
            c.outline(BLACK, 2)
            c.save("UI/Training/robot_%d%s" % (kind, "_broken" if broken else ""))

    # ---- a hero knocked out: stars circling over the head ----
    c = Canvas(128, 64)
    c.ellipse(64, 34, 54, 16, (255, 255, 255, 0))
    for k in range(36):
        a = k * math.pi / 18
        c.ellipse(64 + 50 * math.cos(a), 34 + 14 * math.sin(a), 2, 2, (255, 240, 170, 200))
    for k, col in enumerate(((255, 220, 60), (255, 255, 255), (255, 180, 40), (255, 240, 120))):
        a = k * math.pi / 2 + 0.4
        c.star(64 + 50 * math.cos(a), 34 + 14 * math.sin(a), 13, rgba(col))
    c.outline(BLACK, 2)
    c.save("Effect/player_hit")

    # ---- hands in the skin's colour, one per attack frame, placed as the arm's own hand ----
    import random as _random
    head_dir = os.path.join(ga.ROOT, "Hero", "Head")
    skins = sorted(int(f[5:-4]) for f in os.listdir(head_dir) if f.startswith("head_") and f.endswith(".png"))
    for skin_id in skins:
        col = ga.SKIN[(skin_id - 1) % 16] if skin_id <= 16 else ga.SKIN[_random.Random(skin_id).randrange(16)]
        for frame in (1, 2, 3):
            reach = [0, 0, 14, 26][frame % 4]
            c = Canvas(64, 64)
            c.ellipse(32 + reach, 31, 9, 9, rgba(col))
            c.outline(BLACK, 2)
            c.save("Hero/Arms/hand_%d_%d" % (skin_id, frame))

    # ---- quest givers' portraits: faces ----

    def portrait(n, skin, hair, extra):
        c = Canvas(96, 96)
        c.ellipse(48, 48, 46, 46, (235, 235, 245, 255))      # backdrop
        c.ellipse(48, 92, 34, 22, rgba(extra["suit"]))         # shoulders
        c.ellipse(48, 50, 26, 30, rgba(skin))                  # face
        c.ellipse(22, 52, 5, 8, rgba(skin))                    # ears
        c.ellipse(74, 52, 5, 8, rgba(skin))
        extra["hair"](c, rgba(hair))
        c.ellipse(38, 50, 4, 5, BLACK)
        c.ellipse(58, 50, 4, 5, BLACK)
        c.ellipse(39, 48, 1.5, 1.5, WHITE)
        c.ellipse(59, 48, 1.5, 1.5, WHITE)
        c.line(32, 41, 42, 40, 2.5, rgba(shade(hair, 0.8)))   # brows
        c.line(54, 40, 64, 41, 2.5, rgba(shade(hair, 0.8)))
        c.polygon([(48, 54), (45, 62), (51, 62)], rgba(shade(skin, 0.85)))  # nose
        extra["mouth"](c)
        c.outline(BLACK, 2)
        c.save("UI/NPC/npc_%d" % n)

    def hair_elite(c, col):
        # The instructor: short spiky hair and a hero mask.
        c.polygon([(20, 40), (26, 18), (36, 24), (44, 10), (52, 22), (62, 10), (68, 24), (76, 40), (70, 30), (26, 30)], col)
        c.polygon([(24, 44), (72, 44), (70, 54), (54, 52), (48, 56), (42, 52), (26, 54)], (40, 90, 200, 230))

    def hair_long(c, col):
        c.ellipse(48, 34, 30, 20, col)
        c.rect(18, 34, 28, 76, col)
        c.rect(68, 34, 78, 76, col)

    def hair_cap(c, col):
        c.ellipse(48, 30, 28, 14, col)
        c.rect(20, 28, 80, 34, col)
        c.rect(60, 30, 90, 34, col)

    def hair_bald(c, col):
        c.ellipse(24, 40, 6, 10, col)
        c.ellipse(72, 40, 6, 10, col)
        c.rect(34, 72, 62, 76, col)  # moustache

    def hair_bun(c, col):
        c.ellipse(48, 30, 26, 14, col)
        c.ellipse(48, 12, 10, 9, col)

    def smile(c):
        c.line(40, 68, 48, 72, 2.5, BLACK)
        c.line(48, 72, 56, 68, 2.5, BLACK)

    def firm(c):
        c.rect(40, 68, 56, 71, BLACK)

    def open_mouth(c):
        c.ellipse(48, 70, 6, 4, (150, 40, 50, 255))

    SKIN, SUIT = ga.SKIN, ga.SUIT
    portrait(1, SKIN[1], (60, 40, 30), {"hair": hair_elite, "mouth": firm, "suit": SUIT[1]})
    portrait(2, SKIN[0], (150, 60, 40), {"hair": hair_long, "mouth": smile, "suit": SUIT[7]})
    portrait(3, SKIN[3], (30, 60, 140), {"hair": hair_cap, "mouth": open_mouth, "suit": SUIT[3]})
    portrait(4, SKIN[4], (200, 200, 200), {"hair": hair_bald, "mouth": smile, "suit": SUIT[10]})
    portrait(5, SKIN[6], (40, 30, 30), {"hair": hair_bun, "mouth": firm, "suit": SUIT[4]})


if __name__ == "__main__":
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import gen_assets
    draw(gen_assets)
    print("wrote %d files" % len(gen_assets.WRITTEN), file=sys.stderr)
