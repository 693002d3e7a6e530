"""Art of the combatant row and the training panel: bullets, flashes, training robots.

Called by gen_assets.py with itself as `ga`, so the shared canvas and colours are used.
"""
import math


def draw(ga):
    Canvas, rgba, shade, BLACK, WHITE = ga.Canvas, ga.rgba, ga.shade, ga.BLACK, ga.WHITE

    # Bullets by fire type: 0 default orb, 1 beam, 2 twin star, 3 small shard, 4 big fireball.
    c = Canvas(32, 32)
    c.ellipse(16, 16, 14, 14, (255, 170, 40, 255))
    c.ellipse(16, 14, 8, 8, (255, 250, 200, 255))
    c.save("Effect/bullet_0")
    c = Canvas(16, 64)
    c.rect(3, 0, 13, 64, (120, 220, 255, 200))
    c.rect(6, 0, 10, 64, (240, 255, 255, 255))
    c.save("Effect/bullet_1")
    c = Canvas(32, 32)
    c.star(16, 16, 15, (255, 120, 200, 255), 4)
    c.star(16, 16, 7, WHITE, 4)
    c.save("Effect/bullet_2")
    c = Canvas(24, 24)
    c.polygon([(12, 0), (22, 12), (12, 24), (2, 12)], (150, 255, 120, 255))
    c.polygon([(12, 5), (17, 12), (12, 19), (7, 12)], WHITE)
    c.save("Effect/bullet_3")
    c = Canvas(48, 48)
    c.ellipse(24, 24, 22, 22, (255, 80, 30, 230))
    c.ellipse(24, 22, 15, 15, (255, 190, 40, 255))
    c.ellipse(24, 20, 7, 7, (255, 255, 220, 255))
    c.save("Effect/bullet_4")

    c = Canvas(64, 64)
    c.star(32, 32, 30, (255, 220, 120, 230), 6)
    c.ellipse(32, 32, 14, 14, (255, 255, 240, 255))
    c.save("Effect/muzzle_flash")
    c = Canvas(64, 64)
    for k in range(6):
        a = k * math.pi / 3
        c.line(32, 32, 32 + 28 * math.cos(a), 32 + 28 * math.sin(a), 5, (255, 60, 60, 220))
    c.ellipse(32, 32, 10, 10, (255, 200, 200, 255))
    c.save("Effect/player_hit")
    c = Canvas(64, 72)
    c.ellipse(32, 38, 30, 33, (255, 210, 60, 90))
    c.ellipse(32, 38, 22, 26, (255, 240, 140, 110))
    c.save("Effect/super_power")

    # Training robots by target kind: live, broken and the stand-by copy's silhouette.
    kinds = {0: (150, 160, 175), 1: (250, 196, 40), 7: (90, 200, 250), 8: (240, 150, 50), 9: (120, 210, 100)}
    for kind, col in kinds.items():
        for broken in (False, True):
            c = Canvas(96, 128)
            body = rgba(col)
            dark = rgba(shade(col, 0.6))
            c.rect(44, 100, 52, 122, dark)                  # post
            c.round_rect(24, 118, 72, 128, 4, dark)          # foot
            if broken:
                c.polygon([(18, 96), (44, 60), (52, 72), (30, 104)], body)
                c.polygon([(52, 60), (80, 70), (76, 100), (48, 92)], body)
                c.polygon([(26, 20), (70, 14), (64, 50), (30, 54)], shade(col, 0.85) + (255,))
                c.line(30, 30, 60, 44, 3, BLACK)
                c.star(50, 60, 12, (255, 240, 160, 255))
            else:
                c.round_rect(18, 52, 78, 104, 10, body)      # chest
                c.round_rect(26, 10, 70, 52, 10, body)       # head
                c.rect(8, 60, 18, 90, dark)                  # arms
                c.rect(78, 60, 88, 90, dark)
                c.ellipse(38, 30, 6, 6, WHITE)
                c.ellipse(58, 30, 6, 6, WHITE)
                c.ellipse(38, 31, 3, 3, BLACK)
                c.ellipse(58, 31, 3, 3, BLACK)
                c.rect(38, 42, 58, 45, BLACK)
                c.ellipse(48, 78, 14, 14, (255, 255, 255, 200))   # the target mark
                c.ellipse(48, 78, 9, 9, (230, 60, 60, 255))
                c.ellipse(48, 78, 4, 4, WHITE)
                if kind in (1, 7, 8, 9):
                    c.star(48, 6, 7, (255, 250, 180, 255))
            c.outline(BLACK, 2)
            c.save("UI/Training/robot_%d%s" % (kind, "_broken" if broken else ""))

    c = Canvas(90, 160)
    c.vgradient((70, 110, 170, 255), (150, 190, 230, 255), 0, 0, 90, 100)
    c.rect(0, 100, 90, 160, (110, 160, 90, 255))
    for x in range(0, 90, 18):
        c.rect(x, 100, x + 9, 104, (90, 140, 70, 255))
    c.rect(0, 40, 90, 44, (230, 230, 240, 120))
    c.save("UI/Training/training_bg")
    ga.panel("UI/Training/info_bg", 96, 64, (30, 40, 70), (15, 20, 40), 14, 4)
