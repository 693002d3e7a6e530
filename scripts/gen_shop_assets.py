"""Art of the shop: the spin wheels with their pointer and centre button, the shopkeeper and his
bubble, the sold stamp, the grade-5 shine, the worn and level-up badges and the slot lock.

Called by gen_assets.py with itself as `ga`, so the shared canvas and colours are used; it also
runs alone (python3 scripts/gen_shop_assets.py) to redraw only these files.
"""
import math


def wheel(ga, rel, colours):
    # Segment k (1..8) is centred 45(k-1) degrees counter-clockwise from the top.
    c = ga.Canvas(236, 236)
    cx = cy = 118
    r = 114
    for y in range(236):
        for x in range(236):
            dx, dy = x + 0.5 - cx, y + 0.5 - cy
            d = math.hypot(dx, dy)
            if d > r:
                continue
            # Angle counter-clockwise from the top on a y-down picture.
            ang = math.degrees(math.atan2(-dx, -dy)) % 360.0
            k = int(((ang + 22.5) % 360.0) // 45.0)
            col = colours[k]
            if d > r - 8:
                col = (70, 45, 30)
            elif abs(((ang + 22.5) % 45.0)) < 0.9 or abs(((ang + 22.5) % 45.0) - 45.0) < 0.9:
                col = (255, 255, 255)
            c.blend(x, y, ga.rgba(col))
    c.ellipse(cx, cy, 30, 30, (70, 45, 30, 255))
    c.save(rel)


def draw(ga):
    Canvas, rgba, shade, BLACK, WHITE = ga.Canvas, ga.rgba, ga.shade, ga.BLACK, ga.WHITE
    buff = [(230, 80, 70), (200, 50, 50), (250, 170, 50), (230, 130, 30),
            (90, 190, 110), (50, 150, 80), (250, 210, 60), (220, 170, 30)]
    wheel(ga, "UI/Shop/spin_buff", buff)
    # Fire segments: 1-2 fire kind 2, 3-4 kind 1, 5-6 kind 4, 7-8 kind 3.
    fire = [(250, 150, 60), (235, 130, 50), (250, 90, 40), (230, 70, 30),
            (200, 40, 80), (180, 30, 60), (255, 190, 70), (240, 170, 50)]
    wheel(ga, "UI/Shop/spin_fire", fire)

    c = Canvas(30, 35)
    c.polygon([(2, 2), (28, 2), (15, 33)], (255, 240, 120, 255))
    c.outline(BLACK, 2)
    c.save("UI/Shop/spin_pointer")
    c = Canvas(60, 60)
    c.ellipse(30, 30, 29, 29, (120, 60, 20, 255))
    c.ellipse(30, 30, 25, 25, (255, 205, 40, 255))
    c.ellipse(30, 24, 18, 12, (255, 235, 140, 255))
    c.save("UI/Shop/spin_center")

    c = Canvas(110, 40)
    c.round_rect(0, 0, 110, 34, 12, (255, 255, 255, 245))
    c.polygon([(80, 32), (96, 32), (100, 40)], (255, 255, 255, 245))
    c.outline((90, 70, 50, 255), 2)
    c.save("UI/Shop/bubble")

    c = Canvas(120, 48)
    c.round_rect(0, 0, 120, 48, 10, (200, 30, 40, 255))
    c.round_rect(4, 4, 116, 44, 8, (255, 235, 235, 255))
    c.round_rect(7, 7, 113, 41, 6, (225, 50, 55, 255))
    c.save("UI/Shop/sold")

    c = Canvas(78, 80)
    for k in range(10):
        rnd = ga.random.Random(50 + k)
        c.star(rnd.randrange(6, 72), rnd.randrange(6, 74), rnd.randrange(3, 6), (255, 230, 90, 220))
    c.outline((255, 200, 40, 255), 3)
    c.save("UI/Shop/grade5")

    c = Canvas(34, 34)
    c.ellipse(17, 17, 16, 16, (60, 180, 90, 255))
    c.line(9, 17, 15, 24, 4, WHITE)
    c.line(15, 24, 26, 10, 4, WHITE)
    c.save("UI/Shop/icon_equip")
    c = Canvas(34, 34)
    c.ellipse(17, 17, 16, 16, (240, 120, 40, 255))
    c.polygon([(17, 5), (28, 18), (21, 18), (21, 28), (13, 28), (13, 18), (6, 18)], WHITE)
    c.save("UI/Shop/icon_up")
    c = Canvas(48, 48)
    c.rect(10, 22, 38, 44, (220, 190, 80, 255))
    c.line(16, 22, 16, 12, 5, (200, 200, 210, 255))
    c.line(32, 22, 32, 12, 5, (200, 200, 210, 255))
    c.line(16, 10, 32, 10, 5, (200, 200, 210, 255))
    c.rect(22, 28, 26, 38, (90, 60, 20, 255))
    c.save("UI/Shop/lock")

    # The shopkeeper: a bearded old smith with goggles.
    c = Canvas(100, 100)
    c.ellipse(50, 56, 34, 36, (250, 210, 170, 255))
    c.ellipse(50, 78, 30, 20, (235, 235, 240, 255))
    c.rect(16, 30, 84, 40, (90, 70, 60, 255))
    c.ellipse(36, 35, 11, 10, (120, 200, 240, 255))
    c.ellipse(64, 35, 11, 10, (120, 200, 240, 255))
    c.ellipse(36, 35, 6, 5, (230, 250, 255, 255))
    c.ellipse(64, 35, 6, 5, (230, 250, 255, 255))
    c.ellipse(50, 58, 6, 5, (230, 160, 130, 255))
    c.rect(40, 66, 60, 69, (120, 80, 70, 255))
    c.outline(BLACK, 2)
    c.save("UI/Shop/shopkeeper")


if __name__ == "__main__":
    import os
    import sys
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import gen_assets
    draw(gen_assets)
