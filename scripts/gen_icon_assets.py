#!/usr/bin/env python3
"""Draws the pictures of the currencies, the reward kinds, the six stats, the bonuses and the hub's
tabs: one picture per thing, and no two things alike. gen_assets.py calls draw() last, so these
replace its older placeholders; python3 scripts/gen_icon_assets.py redraws only these.
"""
import math
import os
import sys

WHITE = (255, 255, 255, 255)
BLACK = (30, 24, 20, 255)


def _badge(g, c, s, col):
    c.ellipse(32 * s, 32 * s, 29 * s, 29 * s, g.rgba(g.shade(col, 0.6)))
    c.ellipse(32 * s, 32 * s, 26 * s, 26 * s, g.rgba(col))


def _arrows(g, c, s, count, colour=WHITE):
    # Up-chevrons in the lower right: one for a small bonus, two for a large one.
    for k in range(count):
        y = 50 * s - k * 9 * s
        c.polygon([(40 * s, y), (48 * s, y - 8 * s), (56 * s, y), (52 * s, y), (48 * s, y - 4 * s), (44 * s, y)], colour)


def _sword(g, c, s, col):
    c.polygon([(44 * s, 8 * s), (54 * s, 8 * s), (54 * s, 18 * s), (26 * s, 46 * s), (18 * s, 38 * s)], g.rgba(col))
    c.line(14 * s, 34 * s, 30 * s, 50 * s, 5 * s, g.rgba(g.shade(col, 0.55)))
    c.line(12 * s, 52 * s, 20 * s, 44 * s, 5 * s, g.rgba(g.shade(col, 0.4)))


def _shield(g, c, s, col):
    c.polygon([(32 * s, 6 * s), (56 * s, 14 * s), (52 * s, 40 * s), (32 * s, 58 * s), (12 * s, 40 * s), (8 * s, 14 * s)],
              g.rgba(col))
    c.polygon([(32 * s, 14 * s), (46 * s, 19 * s), (43 * s, 38 * s), (32 * s, 49 * s)], g.rgba(g.shade(col, 1.3)))


def _wing(g, c, s, col):
    # Evasion: a wing of three feathers sweeping back.
    for k, (ln, y) in enumerate([(40, 18), (32, 30), (24, 42)]):
        c.polygon([(10 * s, (y + 4) * s), ((10 + ln) * s, (y - 6) * s), ((14 + ln) * s, (y - 2) * s), (12 * s, (y + 10) * s)],
                  g.rgba(g.shade(col, 1.0 - 0.15 * k)))
    c.ellipse(14 * s, 36 * s, 7 * s, 16 * s, g.rgba(g.shade(col, 0.7)))


def _target(g, c, s, col):
    c.ellipse(32 * s, 32 * s, 26 * s, 26 * s, g.rgba(col))
    c.ellipse(32 * s, 32 * s, 18 * s, 18 * s, WHITE)
    c.ellipse(32 * s, 32 * s, 11 * s, 11 * s, g.rgba(col))
    c.ellipse(32 * s, 32 * s, 4 * s, 4 * s, WHITE)


def _burst(g, c, s, col):
    c.star(32 * s, 32 * s, 28 * s, g.rgba(col), points=8)
    c.star(32 * s, 32 * s, 15 * s, (255, 245, 200, 255), points=8)


def _bolt(g, c, s, col):
    c.polygon([(38 * s, 4 * s), (14 * s, 36 * s), (30 * s, 36 * s), (24 * s, 60 * s), (50 * s, 26 * s), (34 * s, 26 * s)],
              g.rgba(col))


def _stone(g, c, s, col):
    # An upgrade stone: a faceted rock with a light face.
    c.polygon([(20 * s, 10 * s), (46 * s, 8 * s), (58 * s, 30 * s), (46 * s, 56 * s), (18 * s, 56 * s), (6 * s, 32 * s)],
              g.rgba(col))
    c.polygon([(22 * s, 14 * s), (44 * s, 12 * s), (50 * s, 28 * s), (30 * s, 34 * s), (12 * s, 30 * s)],
              g.rgba(g.shade(col, 1.35)))
    c.polygon([(32 * s, 20 * s), (40 * s, 30 * s), (35 * s, 30 * s), (35 * s, 44 * s), (29 * s, 44 * s), (29 * s, 30 * s),
               (24 * s, 30 * s)], WHITE)


def _medal(g, c, s, col):
    c.polygon([(18 * s, 2 * s), (28 * s, 2 * s), (36 * s, 26 * s), (26 * s, 28 * s)], (220, 60, 60, 255))
    c.polygon([(46 * s, 2 * s), (36 * s, 2 * s), (28 * s, 26 * s), (38 * s, 28 * s)], (60, 100, 220, 255))
    c.ellipse(32 * s, 42 * s, 18 * s, 18 * s, g.rgba(g.shade(col, 0.7)))
    c.ellipse(32 * s, 42 * s, 14 * s, 14 * s, g.rgba(col))
    c.star(32 * s, 42 * s, 9 * s, WHITE)


def _trophy(g, c, s, col):
    c.polygon([(14 * s, 8 * s), (50 * s, 8 * s), (46 * s, 30 * s), (36 * s, 38 * s), (28 * s, 38 * s), (18 * s, 30 * s)],
              g.rgba(col))
    c.line(12 * s, 12 * s, 8 * s, 22 * s, 4 * s, g.rgba(col))
    c.line(52 * s, 12 * s, 56 * s, 22 * s, 4 * s, g.rgba(col))
    c.rect(29 * s, 38 * s, 35 * s, 48 * s, g.rgba(g.shade(col, 0.8)))
    c.rect(18 * s, 48 * s, 46 * s, 58 * s, g.rgba(g.shade(col, 0.6)))


def _envelope(g, c, s, col):
    c.rect(6 * s, 16 * s, 58 * s, 50 * s, g.rgba(col))
    c.polygon([(6 * s, 16 * s), (58 * s, 16 * s), (32 * s, 36 * s)], g.rgba(g.shade(col, 0.8)))
    c.line(6 * s, 50 * s, 26 * s, 32 * s, 2 * s, g.rgba(g.shade(col, 0.6)))
    c.line(58 * s, 50 * s, 38 * s, 32 * s, 2 * s, g.rgba(g.shade(col, 0.6)))
    c.ellipse(32 * s, 34 * s, 5 * s, 5 * s, (220, 50, 50, 255))


def _house(g, c, s, col):
    c.polygon([(32 * s, 6 * s), (60 * s, 30 * s), (4 * s, 30 * s)], g.rgba(g.shade(col, 0.75)))
    c.rect(12 * s, 30 * s, 52 * s, 58 * s, g.rgba(col))
    c.rect(27 * s, 40 * s, 37 * s, 58 * s, g.rgba(g.shade(col, 0.5)))


def _shirt(g, c, s, col):
    c.polygon([(20 * s, 8 * s), (44 * s, 8 * s), (60 * s, 20 * s), (52 * s, 30 * s), (46 * s, 26 * s), (46 * s, 58 * s),
               (18 * s, 58 * s), (18 * s, 26 * s), (12 * s, 30 * s), (4 * s, 20 * s)], g.rgba(col))
    c.polygon([(26 * s, 8 * s), (38 * s, 8 * s), (32 * s, 16 * s)], g.rgba(g.shade(col, 0.6)))


def _dumbbell(g, c, s, col):
    c.rect(16 * s, 29 * s, 48 * s, 35 * s, g.rgba(g.shade(col, 0.6)))
    for x in (8, 48):
        c.round_rect(x * s, 14 * s, (x + 8) * s, 50 * s, 3 * s, g.rgba(col))
    for x in (2, 56):
        c.round_rect(x * s, 20 * s, (x + 6) * s, 44 * s, 2 * s, g.rgba(g.shade(col, 0.8)))


def _bag(g, c, s, col):
    c.round_rect(10 * s, 22 * s, 54 * s, 58 * s, 6 * s, g.rgba(col))
    c.line(22 * s, 22 * s, 24 * s, 10 * s, 4 * s, g.rgba(g.shade(col, 0.6)))
    c.line(42 * s, 22 * s, 40 * s, 10 * s, 4 * s, g.rgba(g.shade(col, 0.6)))
    c.line(24 * s, 10 * s, 40 * s, 10 * s, 4 * s, g.rgba(g.shade(col, 0.6)))


def _coin(g, c, s, col):
    c.ellipse(32 * s, 32 * s, 22 * s, 22 * s, g.rgba(g.shade(col, 0.75)))
    c.ellipse(32 * s, 32 * s, 17 * s, 17 * s, g.rgba(col))
    c.rect(29 * s, 22 * s, 35 * s, 42 * s, g.rgba(g.shade(col, 0.7)))


def _hourglass(g, c, s, col):
    c.rect(14 * s, 6 * s, 50 * s, 12 * s, g.rgba(g.shade(col, 0.6)))
    c.rect(14 * s, 52 * s, 50 * s, 58 * s, g.rgba(g.shade(col, 0.6)))
    c.polygon([(18 * s, 12 * s), (46 * s, 12 * s), (32 * s, 32 * s)], g.rgba(col))
    c.polygon([(32 * s, 32 * s), (46 * s, 52 * s), (18 * s, 52 * s)], g.rgba(col))
    c.polygon([(26 * s, 52 * s), (38 * s, 52 * s), (32 * s, 42 * s)], (250, 210, 90, 255))


def _robot(g, c, s, col):
    c.round_rect(14 * s, 14 * s, 50 * s, 44 * s, 6 * s, g.rgba(col))
    c.ellipse(24 * s, 28 * s, 5 * s, 5 * s, WHITE)
    c.ellipse(40 * s, 28 * s, 5 * s, 5 * s, WHITE)
    c.rect(30 * s, 4 * s, 34 * s, 14 * s, g.rgba(g.shade(col, 0.6)))
    c.rect(20 * s, 44 * s, 44 * s, 56 * s, g.rgba(g.shade(col, 0.7)))


def _hammer(g, c, s, col):
    c.line(18 * s, 54 * s, 40 * s, 26 * s, 6 * s, (150, 100, 60, 255))
    c.polygon([(30 * s, 12 * s), (46 * s, 4 * s), (60 * s, 22 * s), (44 * s, 30 * s)], g.rgba(col))


def _flame(g, c, s, col, tongues):
    c.ellipse(32 * s, 40 * s, 20 * s, 18 * s, g.rgba(col))
    c.polygon([(14 * s, 38 * s), (32 * s, 2 * s), (50 * s, 38 * s)], g.rgba(col))
    c.ellipse(32 * s, 44 * s, 10 * s, 10 * s, (255, 236, 140, 255))
    # Pips under the flame count its level, 1 to 4.
    for k in range(tongues):
        x = 32 * s + (k - (tongues - 1) / 2.0) * 11 * s
        c.ellipse(x, 59 * s, 4 * s, 4 * s, WHITE)


def _icon(g, rel, size, draw, ring=None):
    c = g.Canvas(size, size)
    s = size / 64.0
    if ring:
        _badge(g, c, s, ring)
    draw(c, s)
    c.outline(BLACK, max(1, int(2 * s)))
    c.save(rel)


def draw(g):
    # Currencies and the reward kinds that are not a piece or a box.
    _icon(g, "UI/Common/icon_pt", 64, lambda c, s: _stone(g, c, s, (150, 130, 200)))
    _icon(g, "UI/Common/icon_rank_point", 64, lambda c, s: _medal(g, c, s, (250, 200, 60)))
    _icon(g, "UI/Common/icon_rank_total", 64, lambda c, s: _trophy(g, c, s, (240, 180, 40)))
    _icon(g, "UI/Common/icon_mail", 64, lambda c, s: _envelope(g, c, s, (245, 235, 210)))

    # The six stats, numbered as the equipment table names their pictures: 1 attack, 2 evasion,
    # 3 defence, 4 critical rate, 5 critical attack, 6 super power.
    stats = [
        lambda c, s: _sword(g, c, s, (230, 70, 60)),
        lambda c, s: _wing(g, c, s, (110, 210, 120)),
        lambda c, s: _shield(g, c, s, (70, 130, 230)),
        lambda c, s: _target(g, c, s, (250, 150, 40)),
        lambda c, s: _burst(g, c, s, (230, 60, 150)),
        lambda c, s: _bolt(g, c, s, (170, 100, 245)),
    ]
    for n, d in enumerate(stats, 1):
        _icon(g, "UI/Common/stat_icon_%d" % n, 48, d)

    # Bonuses: what they raise on a round badge, with one up-chevron for 5 % and two for 15 %.
    kinds = [
        lambda c, s: _sword(g, c, s, (255, 235, 230)),
        lambda c, s: _target(g, c, s, (250, 150, 40)),
        lambda c, s: _dumbbell(g, c, s, (240, 240, 250)),
        lambda c, s: _coin(g, c, s, (250, 200, 40)),
    ]
    rings = [(200, 60, 50), (230, 120, 30), (60, 110, 200), (60, 150, 80)]
    for t in range(1, 9):
        kind = (t - 1) // 2
        big = (t - 1) % 2 == 1

        def bonus(c, s, kind=kind, big=big):
            kinds[kind](c, s)
            _arrows(g, c, s, 2 if big else 1)

        _icon(g, "UI/Shop/buff/buff_icon_%d" % t, 48, bonus, ring=rings[kind])
    for t in range(1, 5):
        _icon(g, "UI/Shop/buff/fire_%d" % t, 48, lambda c, s, t=t: _flame(g, c, s, (250, 110 + t * 25, 30), t))

    # Account upgrades of the shop: the gold robot, more stones from dismantling, longer bonuses,
    # longer super power.
    upgrades = [
        lambda c, s: (_robot(g, c, s, (250, 200, 60))),
        lambda c, s: (_stone(g, c, s, (150, 130, 200)), _hammer(g, c, s, (120, 120, 130))),
        lambda c, s: _hourglass(g, c, s, (120, 200, 240)),
        lambda c, s: _bolt(g, c, s, (200, 150, 255)),
    ]
    for n, d in enumerate(upgrades, 1):
        _icon(g, "UI/Shop/upgrade_icon_%d" % n, 64, d, ring=(60, 70, 110))

    # The hub's tabs: main, character, training, shop, mailbox.
    _icon(g, "UI/Hub/tab_main", 64, lambda c, s: _house(g, c, s, (240, 200, 120)))
    _icon(g, "UI/Hub/tab_character", 64, lambda c, s: _shirt(g, c, s, (90, 160, 240)))
    _icon(g, "UI/Hub/tab_training", 64, lambda c, s: _dumbbell(g, c, s, (200, 200, 215)))
    _icon(g, "UI/Hub/tab_shop", 64, lambda c, s: _bag(g, c, s, (240, 120, 90)))


def main():
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import gen_assets
    draw(gen_assets)
    total = sum(os.path.getsize(p) for p in gen_assets.WRITTEN)
    print("wrote %d files, %d KiB" % (len(gen_assets.WRITTEN), total // 1024), file=sys.stderr)


if __name__ == "__main__":
    main()
