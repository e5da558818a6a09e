#!/usr/bin/python3
"""Draws every image of the skin package into skin/.

A dark panel design: 0x2D2D34 background, 0x4D4D57 fields, 0xABAFBE text,
0xF16C38 accent. The message box and the tray menu are light windows by their
layouts, so their images are light. Shapes are drawn four times larger and
scaled down for smooth edges; texts are drawn at 1:1 afterwards so that they
stay crisp. JPEGs are written baseline (the skin's decoder refuses progressive
ones). Needs python3-pil and the WenQuanYi Micro Hei font; the build uses the
committed images and never runs this.

With --scale 2 it draws the same images at twice their size, named with
"@2x" before the extension; the framework draws those on screens above 150 %
so that the art stays as sharp as the text there. Thin gradients that are
stretched anyway get no second version.

    /usr/bin/python3 tools/skinimages/make_skin_images.py [--scale 2] [OUT_DIR]
"""
import os
import sys

from PIL import Image, ImageDraw, ImageFont

FONT_PATH = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"

PANEL = (0x2D, 0x2D, 0x34)
FIELD = (0x4D, 0x4D, 0x57)
TEXT = (0xAB, 0xAF, 0xBE)
ACCENT = (0xF1, 0x6C, 0x38)
ACCENT_LIGHT = (0xF5, 0x8A, 0x5E)
ACCENT_DARK = (0xC9, 0x52, 0x24)
WHITE = (0xFF, 0xFF, 0xFF)
GROOVE_DARK = (0x1F, 0x1F, 0x25)
GROOVE_LIGHT = (0x3C, 0x3C, 0x45)
FIELD_RIM = (0x66, 0x66, 0x72)
LIGHT_RIM = (0xD2, 0xD2, 0xD2)
LIGHT_GREY = (0x95, 0x98, 0x9B)
SCALE = 1  # 1 for the images themselves, 2 for their "@2x" versions
SS = 4  # supersampling factor for shapes, in pixels of the final image per layout pixel


def rgba(c, a=255):
    return (c[0], c[1], c[2], a)


def font(size):
    return ImageFont.truetype(FONT_PATH, size)


class Canvas:
    """A supersampled RGBA drawing that ends as an image of the final size."""

    def __init__(self, w, h, fill=None):
        self.w, self.h = w, h
        self.img = Image.new("RGBA", (w * SS * SCALE, h * SS * SCALE), rgba(fill) if fill else (0, 0, 0, 0))
        self.d = ImageDraw.Draw(self.img)

    def s(self, *v):
        return [x * SS * SCALE for x in v]

    def rounded(self, box, radius, fill=None, outline=None, width=1):
        self.d.rounded_rectangle(self.s(*box), radius=radius * SS * SCALE,
                                 fill=rgba(fill) if fill else None,
                                 outline=rgba(outline) if outline else None, width=width * SS * SCALE)

    def ellipse(self, box, fill=None, outline=None, width=1):
        self.d.ellipse(self.s(*box), fill=rgba(fill) if fill else None,
                       outline=rgba(outline) if outline else None, width=width * SS * SCALE)

    def line(self, pts, color, width):
        self.d.line([tuple(x * SS * SCALE for x in p) for p in pts], fill=rgba(color), width=int(width * SS * SCALE),
                    joint="curve")

    def polygon(self, pts, color):
        self.d.polygon([tuple(x * SS * SCALE for x in p) for p in pts], fill=rgba(color))

    def gradient(self, box, top, bottom):
        x0, y0, x1, y1 = self.s(*box)
        for y in range(y0, y1):
            t = (y - y0) / max(1, y1 - y0 - 1)
            c = tuple(round(top[i] + (bottom[i] - top[i]) * t) for i in range(3))
            self.d.line([(x0, y), (x1 - 1, y)], fill=rgba(c))

    def done(self):
        return self.img.resize((self.w * SCALE, self.h * SCALE), Image.LANCZOS)


def text_centered(img, text, size, color, dy=0, dx=0):
    """Draws text centred at 1:1 on a finished image (crisp glyphs)."""
    d = ImageDraw.Draw(img)
    f = font(size * SCALE)
    l, t, r, b = d.textbbox((0, 0), text, font=f)
    x = (img.width - (r - l)) // 2 - l + dx * SCALE
    y = (img.height - (b - t)) // 2 - t + dy * SCALE
    d.text((x, y), text, font=f, fill=rgba(color))
    return img


def action_button(label, face, rim, label_color, w=106, h=34):
    c = Canvas(w, h)
    c.rounded((0, 0, w, h), 4, fill=rim)
    c.d.rounded_rectangle(c.s(1, 1, w - 1, h - 1), radius=3 * SS * SCALE, fill=rgba(face[0]))
    # a soft top-to-bottom shade inside the face
    shade = Image.new("RGBA", c.img.size, (0, 0, 0, 0))
    sd = ImageDraw.Draw(shade)
    y0, y1 = c.s(1, h - 1)
    for y in range(y0, y1):
        t = (y - y0) / (y1 - y0 - 1)
        col = tuple(round(face[0][i] + (face[1][i] - face[0][i]) * t) for i in range(3))
        sd.line([(c.s(1)[0], y), (c.s(w - 1)[0] - 1, y)], fill=rgba(col))
    mask = Image.new("L", c.img.size, 0)
    ImageDraw.Draw(mask).rounded_rectangle(c.s(1, 1, w - 1, h - 1), radius=3 * SS * SCALE, fill=255)
    c.img.paste(shade, (0, 0), mask)
    img = c.done()
    return text_centered(img, label, 15, label_color)


def accent_button(label):
    return action_button(label, (ACCENT_LIGHT, ACCENT), ACCENT_DARK, WHITE)


def quiet_button(label):
    return action_button(label, ((0x5A, 0x5A, 0x65), FIELD), FIELD_RIM, TEXT)


def title_button(kind):
    c = Canvas(30, 22)
    cx, cy = 15, 11
    if kind == "close":
        c.line([(cx - 4.5, cy - 4.5), (cx + 4.5, cy + 4.5)], TEXT, 1.6)
        c.line([(cx - 4.5, cy + 4.5), (cx + 4.5, cy - 4.5)], TEXT, 1.6)
    elif kind == "minimize":
        c.line([(cx - 5, cy + 3), (cx + 5, cy + 3)], TEXT, 1.6)
    else:  # settings: a gear
        import math
        teeth = []
        for i in range(16):
            a = math.pi * 2 * i / 16
            r = 6.2 if i % 2 == 0 else 4.6
            teeth.append((cx + r * math.cos(a), cy + r * math.sin(a)))
        c.polygon(teeth, TEXT)
        c.ellipse((cx - 4.8, cy - 4.8, cx + 4.8, cy + 4.8), fill=TEXT)
        c.d.ellipse(c.s(cx - 2.2, cy - 2.2, cx + 2.2, cy + 2.2), fill=(0, 0, 0, 0))
    return c.done()


def folder_button():
    c = Canvas(42, 40)
    # separator from the path field on the left
    c.d.rectangle(c.s(0, 8, 1, 32), fill=rgba(PANEL))
    x0, y0 = 11, 12
    c.rounded((x0, y0, x0 + 9, y0 + 5), 1, fill=ACCENT_DARK)
    c.rounded((x0, y0 + 3, x0 + 21, y0 + 17), 2, fill=ACCENT)
    c.rounded((x0 + 2, y0 + 6, x0 + 23, y0 + 17), 2, fill=ACCENT_LIGHT)
    return c.done()


def check_box(checked):
    c = Canvas(15, 15)
    if checked:
        c.rounded((0, 0, 15, 15), 2, fill=ACCENT)
        c.line([(3.5, 7.5), (6.2, 10.3), (11.5, 4.5)], WHITE, 1.8)
    else:
        c.rounded((0, 0, 15, 15), 2, fill=FIELD_RIM)
        c.rounded((1, 1, 14, 14), 1.5, fill=FIELD)
    return c.done()


def radio(checked):
    c = Canvas(16, 16)
    if checked:
        c.ellipse((0, 0, 16, 16), fill=ACCENT)
        c.ellipse((1.2, 1.2, 14.8, 14.8), fill=FIELD)
        c.ellipse((4.5, 4.5, 11.5, 11.5), fill=ACCENT)
    else:
        c.ellipse((0, 0, 16, 16), fill=FIELD_RIM)
        c.ellipse((1.2, 1.2, 14.8, 14.8), fill=FIELD)
    return c.done()


def title_picture(text, w, h=17):
    img = Image.new("RGBA", (w * SCALE, h * SCALE), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    f = font(15 * SCALE)
    l, t, r, b = d.textbbox((0, 0), text, font=f)
    d.text((-l, (h * SCALE - (b - t)) // 2 - t), text, font=f, fill=rgba(ACCENT))
    return img


def progress_fill():
    img = Image.new("RGBA", (1, 40))
    for y in range(40):
        t = y / 39
        top, mid, bot = ACCENT_LIGHT, ACCENT, ACCENT_DARK
        if t < 0.5:
            a, b, u = top, mid, t / 0.5
        else:
            a, b, u = mid, bot, (t - 0.5) / 0.5
        img.putpixel((0, y), rgba(tuple(round(a[i] + (b[i] - a[i]) * u) for i in range(3))))
    return img


def separator():
    img = Image.new("RGBA", (1, 2))
    img.putpixel((0, 0), rgba(GROOVE_DARK))
    img.putpixel((0, 1), rgba(GROOVE_LIGHT))
    return img


def slides(title, subtitle, hue_shift=0):
    w, h = 460, 110
    c = Canvas(w, h)
    c.gradient((0, 0, w, h), (0x3A, 0x34, 0x3E), (0x24, 0x24, 0x2A))
    # diagonal accent bands on the right, as a landscape of ridges
    for i, (dx, col) in enumerate([(0, ACCENT_DARK), (46, ACCENT), (92, ACCENT_LIGHT)]):
        x = 300 + dx + hue_shift
        c.polygon([(x, h), (x + 70, 18 + i * 14), (x + 150, h)], (col[0], col[1], col[2]))
    img = c.done()
    # darken the ridges a little so the texts on the left stay the focus
    veil = Image.new("RGBA", img.size, (0x2D, 0x2D, 0x34, 90))
    img = Image.alpha_composite(img, veil)
    d = ImageDraw.Draw(img)
    d.text((24 * SCALE, 22 * SCALE), title, font=font(30 * SCALE), fill=rgba(WHITE))
    d.text((26 * SCALE, 66 * SCALE), subtitle, font=font(14 * SCALE), fill=rgba(TEXT))
    d.line([(26 * SCALE, 60 * SCALE), (86 * SCALE, 60 * SCALE)], fill=rgba(ACCENT), width=2 * SCALE)
    return img.convert("RGB")


def footer(text, w=168, h=15):
    img = Image.new("RGBA", (w * SCALE, h * SCALE), rgba(PANEL))
    return text_centered(img, text, 11, (0x6E, 0x71, 0x7E))


def tray_background():
    w, h = 174, 28
    c = Canvas(w, h)
    c.rounded((0, 0, w, h), 2, fill=LIGHT_RIM)
    c.rounded((1, 1, w - 1, h - 1), 1.5, fill=WHITE)
    return c.done()


def tray_hot():
    w, h = 170, 24
    c = Canvas(w, h)
    c.rounded((0, 0, w, h), 2, fill=(0xFD, 0xE7, 0xDD))
    c.d.rectangle(c.s(0, 4, 2, h - 4), fill=rgba(ACCENT))
    return c.done()


def small_close(color):
    c = Canvas(14, 14)
    c.line([(3, 3), (11, 11)], color, 1.6)
    c.line([(3, 11), (11, 3)], color, 1.6)
    return c.done()


def box_button(face, rim, w=115, h=34):
    c = Canvas(w, h)
    c.rounded((0, 0, w, h), 3, fill=rim)
    c.rounded((1, 1, w - 1, h - 1), 2, fill=face)
    return c.done()


def images():
    return {
        "setting.png": title_button("setting"),
        "minimize.png": title_button("minimize"),
        "close.png": title_button("close"),
        "defslides.jpg": slides("《云垣OL》", "首次封测客户端  ·  敬请期待"),
        "defslides1.jpg": slides("云垣", "新的旅程即将开启", hue_shift=-40),
        "process.png": progress_fill(),
        "folder.png": folder_button(),
        "startDownload.png": accent_button("开始下载"),
        "stopDownload.png": quiet_button("暂停下载"),
        "keepOnDownload.png": accent_button("继续下载"),
        "copyright.jpg": footer("© 2026 Korvi 版权所有").convert("RGB"),
        "copyright1.png": footer("Korvi Games"),
        "title2.png": title_picture("下载设置", 65),
        "title3.png": title_picture("退出", 32),
        "bar_bottom.png": separator(),
        "checkbox.png": check_box(False),
        "checkbox_click.png": check_box(True),
        "radio.png": radio(False),
        "radio_click.png": radio(True),
        "submit.png": accent_button("确定"),
        "apply.png": accent_button("应用"),
        "cancel.png": quiet_button("取消"),
        "tray_menu_bk.png": tray_background(),
        "tray_menu_hot_bk.png": tray_hot(),
        "close_normal.png": small_close(LIGHT_GREY),
        "close_hover.png": small_close(ACCENT),
        "mb_but_normal.png": box_button(ACCENT, ACCENT_DARK),
        "mb_but_hover.png": box_button(ACCENT_LIGHT, ACCENT),
        "mb_but_normal_2.png": box_button(WHITE, LIGHT_RIM),
        "mb_but_hover_2.png": box_button((0xF4, 0xF4, 0xF4), (0xBE, 0xBE, 0xBE)),
    }


# Stretched one-pixel gradients look the same at any size.
NO_SECOND_VERSION = {"process.png", "bar_bottom.png"}


def main():
    global SCALE
    args = sys.argv[1:]
    if args[:1] == ["--scale"]:
        SCALE = int(args[1])
        args = args[2:]
    here = os.path.dirname(os.path.abspath(__file__))
    out = args[0] if args else os.path.join(here, "..", "..", "skin")
    os.makedirs(out, exist_ok=True)
    for name, img in images().items():
        if SCALE != 1:
            if name in NO_SECOND_VERSION:
                continue
            stem, ext = os.path.splitext(name)
            name = f"{stem}@{SCALE}x{ext}"
        path = os.path.join(out, name)
        if name.endswith(".jpg"):
            img.convert("RGB").save(path, "JPEG", quality=92, progressive=False, optimize=True)
        else:
            img.save(path, "PNG", optimize=True)
        print(f"{name:24} {img.width:4} x {img.height}")


if __name__ == "__main__":
    main()
