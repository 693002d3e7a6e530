"""Art of the rating popup: the lit and the unlit star.

Called by gen_assets.py with itself as `ga`, so the shared canvas and colours are used.
"""


def draw(ga):
    Canvas, BLACK = ga.Canvas, ga.BLACK
    for name, fill, inner in (("star_on", (255, 200, 30, 255), (255, 240, 150, 255)),
                              ("star_off", (150, 150, 160, 255), (190, 190, 200, 255))):
        c = Canvas(96, 96)
        c.star(48, 51, 44, fill)
        c.star(48, 51, 22, inner)
        c.outline(BLACK, 3)
        c.save("UI/Rate/" + name)


if __name__ == "__main__":
    import os
    import sys
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import gen_assets
    draw(gen_assets)
