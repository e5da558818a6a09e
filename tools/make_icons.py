#!/usr/bin/python3
"""Draws the program's icons (resource 107 big, 108 small): an orange download
arrow over a tray on the skin's dark panel colour. Needs python3-pil. The
build uses the committed .ico files; run this only to change the design."""
import os
from PIL import Image, ImageDraw

BG = (0x2D, 0x2D, 0x34, 255)
RIM = (0x4D, 0x4D, 0x57, 255)
ACCENT = (0xF1, 0x6C, 0x38, 255)
TEXT = (0xAB, 0xAF, 0xBE, 255)


def draw(size):
    s = size * 4  # draw large, scale down for smooth edges
    img = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    r = s // 5
    d.rounded_rectangle([0, 0, s - 1, s - 1], radius=r, fill=BG, outline=RIM, width=max(4, s // 32))
    cx = s // 2
    shaft_w = s // 7
    d.rectangle([cx - shaft_w // 2, s * 0.16, cx + shaft_w // 2, s * 0.50], fill=ACCENT)
    d.polygon([(cx - s * 0.26, s * 0.46), (cx + s * 0.26, s * 0.46), (cx, s * 0.72)], fill=ACCENT)
    t = max(4, s // 14)
    d.line([(s * 0.20, s * 0.70), (s * 0.20, s * 0.82), (s * 0.80, s * 0.82), (s * 0.80, s * 0.70)],
           fill=TEXT, width=t, joint="curve")
    return img.resize((size, size), Image.LANCZOS)


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app", "res")
    os.makedirs(out, exist_ok=True)
    big = [draw(n) for n in (256, 48, 32, 16)]
    big[0].save(os.path.join(out, "kvgame.ico"), sizes=[(256, 256), (48, 48), (32, 32), (16, 16)],
                append_images=big[1:])
    small = [draw(n) for n in (16, 32)]
    small[0].save(os.path.join(out, "kvgame_small.ico"), sizes=[(16, 16), (32, 32)], append_images=small[1:])


if __name__ == "__main__":
    main()
