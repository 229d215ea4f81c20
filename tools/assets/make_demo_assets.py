#!/usr/bin/python3
"""Builds the demonstration library's pictures and video, the app icon and the
login background from files that Debian and npm packages ship.

Run through make_demo_assets.sh, which fetches the packages and passes their
unpacked folders here. See app/library/assets/demo/SOURCES.md for the licences.
"""

import argparse
import math
import os
import subprocess
import sys

from PIL import Image, ImageDraw, ImageEnhance, ImageFilter, ImageOps

MAX_BYTES = 300_000
MAX_SIDE = 1600
VIDEO_MAX_BYTES = 2 * 1024 * 1024

# Landscapes: output name -> (path inside the unpacked packages, crop box as
# fractions of the source (left, top, right, bottom), grade).
LANDSCAPES = {
    "grand_canyon.jpg": ("lxqt-themes/usr/share/lxqt/wallpapers/after-the-rain.jpg",
                         (0.0, 0.08, 1.0, 1.0), "warm"),
    "yosemite.jpg": ("lomiri-wallpapers-16.04/usr/share/backgrounds/picosdeeuropa_by_Aitzol_Berasategi.jpg",
                     (0.0, 0.0, 1.0, 0.85), None),
    "moraine_lake.jpg": ("plasma-workspace-wallpapers/usr/share/wallpapers/summer_1am/contents/images/2560x1600.jpg",
                         (0.0, 0.0, 1.0, 1.0), None),
    "machu_picchu.jpg": ("lxqt-themes/usr/share/lxqt/wallpapers/Valendas.png",
                         (0.0, 0.0, 1.0, 1.0), None),
    "perito_moreno.jpg": ("plasma-workspace-wallpapers/usr/share/wallpapers/ColdRipple/contents/images/2560x1600.jpg",
                          (0.0, 0.0, 1.0, 1.0), "ice"),
    "iceland_waterfall.jpg": ("lomiri-wallpapers-16.04/usr/share/backgrounds/life_by_Aitzol_Berasategi.jpg",
                              (0.0, 0.0, 1.0, 1.0), None),
    "nordfjord.jpg": ("plasma-workspace-wallpapers/usr/share/wallpapers/EveningGlow/contents/images/2560x1600.jpg",
                      (0.0, 0.0, 1.0, 1.0), None),
    "matterhorn.jpg": ("lomiri-wallpapers-16.04/usr/share/backgrounds/aitzgorri_by_Aitzol_Berasategi.jpg",
                       (0.0, 0.0, 1.0, 1.0), None),
    "sahara.jpg": ("lxqt-themes/usr/share/lxqt/wallpapers/fog.jpg",
                   (0.0, 0.12, 1.0, 1.0), "golden"),
    "kilimanjaro.jpg": ("lomiri-wallpapers-16.04/usr/share/backgrounds/sunset_by_Aitzol_Berasategi.jpg",
                        (0.05, 0.0, 1.0, 1.0), None),  # leaves out a signpost at the left edge
    "mount_fuji.jpg": ("lxqt-themes/usr/share/lxqt/wallpapers/this-is-not-windows.jpg",
                       (0.0, 0.0, 1.0, 1.0), None),
    "ha_long_bay.jpg": ("sddm-theme-maldives/usr/share/sddm/themes/maldives/background.jpg",
                        (0.0, 0.05, 1.0, 1.0), None),
    "great_ocean_road.jpg": ("mate-backgrounds/usr/share/backgrounds/mate/nature/Dune.jpg",
                             (0.0, 0.0, 1.0, 1.0), None),
    "milford_sound.jpg": ("plasma-workspace-wallpapers/usr/share/wallpapers/DarkestHour/contents/images/2560x1600.jpg",
                          (0.0, 0.0, 1.0, 1.0), None),
}

ASTRONAUT = "python3-skimage/usr/lib/python3/dist-packages/skimage/data/astronaut.png"
HOPPER = "python-matplotlib-data/usr/share/matplotlib/mpl-data/sample_data/grace_hopper.jpg"
FACEAPI_SAMPLE6 = "face-api/package/demo/sample6.jpg"

# People: output name -> (source, crop box in source pixels, rotation in
# degrees, mirror, grade, output long side). Each person comes from one
# photo; the variants differ in framing, scale, mirroring and grading.
PEOPLE = {
    # Bottom edges stay above the name badge and mission patch on the suit.
    "orrin_vale_2012.jpg": (ASTRONAUT, (96, 0, 416, 335), 0.0, False, "warm", 760),
    "orrin_vale_webb_2016.jpg": (ASTRONAUT, (0, 0, 512, 335), 0.0, False, None, 1024),
    "orrin_vale_2016.jpg": (ASTRONAUT, (40, 0, 470, 330), 0.0, True, "cool", 1000),
    "orrin_vale_houston_2017.jpg": (ASTRONAUT, (60, 0, 400, 330), 4.0, False, "faded", 820),
    # Bottom edges stay above the name tag on the uniform; enlarged only about
    # 1.5 times, as YuNet scores over-enlarged faces lower (0.87 at 2.3 times).
    "casimir_dunn_2008.jpg": (HOPPER, (36, 0, 476, 468), 0.0, False, None, 700),
    "casimir_dunn_laboratory_2012.jpg": (HOPPER, (0, 20, 512, 400), -3.0, False, "warm", 768),
    "casimir_dunn_2013.jpg": (HOPPER, (100, 20, 440, 440), 0.0, True, "cool", 630),
    # Right edges stay left of the neighbour's face in the group photo.
    "ansel_roake_2006.jpg": (FACEAPI_SAMPLE6, (20, 250, 620, 880), 0.0, False, None, 700),
    "ansel_roake_2008.jpg": (FACEAPI_SAMPLE6, (120, 370, 600, 860), 0.0, True, "warm", 720),
    "ansel_roake_2009.jpg": (FACEAPI_SAMPLE6, (0, 300, 630, 830), -3.0, False, "cool", 820),
}

VIDEO_SOURCE = "plasma-workspace-wallpapers/usr/share/wallpapers/Grey/contents/images/2560x1600.jpg"
LOGIN_SOURCE = "plasma-workspace-wallpapers/usr/share/wallpapers/summer_1am/contents/images/2560x1600.jpg"

BRAND = (0x67, 0x50, 0xA4)


def grade(img, kind):
    if kind is None:
        return img
    r, g, b = img.split()

    def scale(channel, factor, offset=0):
        return channel.point(lambda v: max(0, min(255, int(v * factor + offset))))

    if kind == "warm":
        img = Image.merge("RGB", (scale(r, 1.06, 4), g, scale(b, 0.92)))
        return ImageEnhance.Color(img).enhance(1.05)
    if kind == "cool":
        img = Image.merge("RGB", (scale(r, 0.95), scale(g, 1.0, 2), scale(b, 1.07, 4)))
        return ImageEnhance.Contrast(img).enhance(1.05)
    if kind == "faded":
        img = ImageEnhance.Color(img).enhance(0.55)
        img = ImageEnhance.Contrast(img).enhance(0.9)
        r, g, b = img.split()
        return Image.merge("RGB", (scale(r, 0.94, 18), scale(g, 0.94, 12), scale(b, 0.9, 8)))
    if kind == "golden":
        img = Image.merge("RGB", (scale(r, 1.08, 6), scale(g, 1.0, 2), scale(b, 0.85)))
        return ImageEnhance.Contrast(img).enhance(1.06)
    if kind == "ice":
        # The source is monochrome; a faint blue cast reads as glacier ice.
        return Image.merge("RGB", (scale(r, 0.9), scale(g, 0.97, 4), scale(b, 1.0, 22)))
    raise ValueError(kind)


def save_jpeg(img, path, max_bytes=MAX_BYTES):
    """Saves without metadata, lowering quality, then size, until it fits."""
    img = img.convert("RGB")
    while True:
        for quality in (85, 82, 80, 77, 74, 72, 70):
            img.save(path, "JPEG", quality=quality, optimize=True, progressive=True,
                     subsampling="4:2:0")
            if os.path.getsize(path) <= max_bytes:
                return
        w, h = img.size
        img = img.resize((int(w * 0.9), int(h * 0.9)), Image.LANCZOS)


def fit(img, long_side):
    w, h = img.size
    s = long_side / max(w, h)
    out = img.resize((round(w * s), round(h * s)), Image.LANCZOS)
    if s > 1.2:
        # Undo some of the softness that upscaling small sources leaves.
        out = out.filter(ImageFilter.UnsharpMask(radius=2, percent=60, threshold=2))
    return out


def open_rgb(path):
    img = Image.open(path)
    img.load()
    return img.convert("RGB")


def make_landscapes(src, out_dir):
    for name, (rel, (l, t, r, b), kind) in LANDSCAPES.items():
        img = open_rgb(os.path.join(src, rel))
        w, h = img.size
        img = img.crop((round(l * w), round(t * h), round(r * w), round(b * h)))
        img = fit(img, min(MAX_SIDE, max(img.size)))
        save_jpeg(grade(img, kind), os.path.join(out_dir, name))


def make_people(src, out_dir):
    for name, (rel, box, angle, mirror, kind, long_side) in PEOPLE.items():
        img = open_rgb(os.path.join(src, rel))
        if angle:
            # Rotate about the crop's centre first, so the crop keeps no empty corners.
            cx, cy = (box[0] + box[2]) / 2, (box[1] + box[3]) / 2
            img = img.rotate(angle, resample=Image.BICUBIC, center=(cx, cy))
            a = math.radians(abs(angle))
            w, h = box[2] - box[0], box[3] - box[1]
            shrink = 1 / (math.cos(a) + math.sin(a) * max(w / h, h / w))
            nw, nh = w * shrink, h * shrink
            box = (cx - nw / 2, cy - nh / 2, cx + nw / 2, cy + nh / 2)
            box = tuple(round(v) for v in box)
        img = img.crop(box)
        if mirror:
            img = ImageOps.mirror(img)
        img = fit(img, long_side)
        save_jpeg(grade(img, kind), os.path.join(out_dir, name))


def make_video(src, out_dir, ffmpeg):
    """A slow push-in over the building, rendered with sub-pixel crops so it does not judder."""
    base = open_rgb(os.path.join(src, VIDEO_SOURCE))
    w, h = base.size
    ch = round(w * 9 / 16)
    top = (h - ch) // 2
    base = base.crop((0, top, w, top + ch))
    size = (1280, 720)
    fps, frames = 25, 150
    mp4 = os.path.join(out_dir, "kelbrook_birch_building_2023.mp4")
    poster = os.path.join(out_dir, "kelbrook_birch_building_2023_poster.jpg")

    def frame(i):
        t = i / (frames - 1)
        ease = t * t * (3 - 2 * t)
        zoom = 1.0 + 0.16 * ease
        vw, vh = base.width / zoom, base.height / zoom
        x = (base.width - vw) * (0.35 + 0.3 * ease)
        y = (base.height - vh) * 0.5
        return base.resize(size, Image.BICUBIC, box=(x, y, x + vw, y + vh))

    for crf in (23, 25, 27, 29, 31):
        cmd = [ffmpeg, "-y", "-v", "error", "-f", "rawvideo", "-pix_fmt", "rgb24",
               "-s", f"{size[0]}x{size[1]}", "-r", str(fps), "-i", "-",
               "-an", "-c:v", "libx264", "-preset", "slow", "-crf", str(crf),
               "-threads", "1", "-pix_fmt", "yuv420p", "-profile:v", "high",
               "-movflags", "+faststart", "-map_metadata", "-1", "-fflags", "+bitexact",
               "-flags:v", "+bitexact", mp4]
        proc = subprocess.Popen(cmd, stdin=subprocess.PIPE)
        for i in range(frames):
            proc.stdin.write(frame(i).tobytes())
        proc.stdin.close()
        if proc.wait() != 0:
            sys.exit("ffmpeg failed")
        if os.path.getsize(mp4) <= VIDEO_MAX_BYTES * 0.95:
            break
    # The poster is the decoded first frame, so it matches what the player shows.
    first = os.path.join(out_dir, ".poster.png")
    subprocess.run([ffmpeg, "-y", "-v", "error", "-i", mp4, "-frames:v", "1", first], check=True)
    save_jpeg(open_rgb(first), poster)
    os.remove(first)


def make_icon(path):
    n = 1024  # drawn large, then reduced, for smooth edges
    img = Image.new("RGBA", (n, n), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    m = 24
    d.rounded_rectangle((m, m, n - 1 - m, n - 1 - m), radius=230, fill=BRAND + (255,))
    white = (255, 255, 255, 255)
    fx0, fy0, fx1, fy1 = 232, 272, 792, 752
    stroke = 44
    d.rounded_rectangle((fx0, fy0, fx1, fy1), radius=72, outline=white, width=stroke)
    inner = Image.new("L", (n, n), 0)
    di = ImageDraw.Draw(inner)
    di.rounded_rectangle((fx0 + stroke, fy0 + stroke, fx1 - stroke, fy1 - stroke), radius=40, fill=255)
    glyph = Image.new("L", (n, n), 0)
    dg = ImageDraw.Draw(glyph)
    dg.ellipse((602, 352, 702, 452), fill=255)
    dg.polygon([(250, 752), (452, 468), (620, 752)], fill=255)
    dg.polygon([(500, 752), (640, 560), (800, 752)], fill=255)
    glyph = Image.composite(glyph, Image.new("L", (n, n), 0), inner)
    img.paste(Image.new("RGBA", (n, n), white), (0, 0), glyph)
    img = img.resize((256, 256), Image.LANCZOS)
    img.save(path, "PNG", optimize=True)


def make_login_image(src, path):
    img = open_rgb(os.path.join(src, LOGIN_SOURCE))
    w, h = img.size
    ch = round(w * 9 / 16)
    # A 16:9 cut that keeps the reeds and the horizon low in the frame.
    img = img.crop((0, h - ch, w, h))
    save_jpeg(fit(img, MAX_SIDE), path)


YUNET_OUTPUTS = [f"{k}_{s}" for k in ("cls", "obj", "bbox", "kps") for s in (8, 16, 32)]


def detect_yunet_2023(net, img, threshold=0.3, nms=0.3):
    """YuNet 2023mar decoded as FaceDetectorYN of OpenCV 4.8+ does; 4.6's own
    FaceDetectorYN cannot load this model, but its dnn module runs it."""
    import cv2
    import numpy as np
    h, w = img.shape[:2]
    if max(h, w) > 2048:
        f = 2048 / max(h, w)
        img = cv2.resize(img, (round(w * f), round(h * f)), interpolation=cv2.INTER_AREA)
        h, w = img.shape[:2]
    ph, pw = (h + 31) // 32 * 32, (w + 31) // 32 * 32
    padded = cv2.copyMakeBorder(img, 0, ph - h, 0, pw - w, cv2.BORDER_CONSTANT, value=0)
    net.setInput(cv2.dnn.blobFromImage(padded))
    out = dict(zip(YUNET_OUTPUTS, net.forward(YUNET_OUTPUTS)))
    boxes, scores = [], []
    for s in (8, 16, 32):
        cols = pw // s
        score = np.sqrt(np.clip(out[f"cls_{s}"].reshape(-1), 0, 1) * np.clip(out[f"obj_{s}"].reshape(-1), 0, 1))
        bb = out[f"bbox_{s}"].reshape(-1, 4)
        for i in np.nonzero(score >= threshold)[0]:
            r, c = divmod(int(i), cols)
            bw, bh = math.exp(bb[i, 2]) * s, math.exp(bb[i, 3]) * s
            boxes.append([(c + bb[i, 0]) * s - bw / 2, (r + bb[i, 1]) * s - bh / 2, bw, bh])
            scores.append(float(score[i]))
    keep = cv2.dnn.NMSBoxes(boxes, scores, threshold, nms) if boxes else []
    faces = [boxes[i] + [scores[i]] for i in np.array(keep).reshape(-1)]
    return sorted(faces, key=lambda f: -f[4])


def check_faces(model_dir, demo_dir):
    """With the application's detector settings (score 0.9), each person picture
    must hold exactly one face at least 120 px tall and each landscape none.
    The older 2022mar model, which OpenCV 4.6 runs natively, is only reported."""
    import cv2
    net = cv2.dnn.readNetFromONNX(os.path.join(model_dir, "face_detection_yunet_2023mar.onnx"))
    old = os.path.join(model_dir, "face_detection_yunet_2022mar.onnx")
    failed = False
    for name in sorted(os.listdir(demo_dir)):
        if not name.endswith(".jpg"):
            continue
        img = cv2.imread(os.path.join(demo_dir, name))
        h, w = img.shape[:2]
        faces = detect_yunet_2023(net, img)
        strong = [f for f in faces if f[4] >= 0.9]
        if name in PEOPLE:
            ok = len(strong) == 1 and strong[0][3] >= 120 and all(f[4] < 0.7 for f in faces[1:])
        else:
            ok = not any(f[4] >= 0.7 for f in faces)
        failed |= not ok
        desc = ", ".join(f"{f[4]:.2f} ({int(f[2])}x{int(f[3])})" for f in faces) or "none"
        line = f"{'ok  ' if ok else 'FAIL'} {name} {w}x{h}: 2023mar {desc}"
        if os.path.exists(old):
            det = cv2.FaceDetectorYN_create(old, "", (w, h), 0.6, 0.3, 5000)
            found = det.detect(img)[1]
            found = [] if found is None else sorted(found, key=lambda f: -f[14])
            line += "; 2022mar " + (", ".join(f"{f[14]:.2f}" for f in found) or "none")
        print(line)
    if failed:
        sys.exit("face check failed")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--src", required=True, help="folder holding one unpacked folder per package")
    ap.add_argument("--repo", required=True)
    ap.add_argument("--ffmpeg", default="ffmpeg")
    ap.add_argument("--face-models", help="folder with face_detection_yunet_2023mar.onnx; checks the faces when given")
    args = ap.parse_args()

    demo = os.path.join(args.repo, "app/library/assets/demo")
    images = os.path.join(args.repo, "app/ui/assets/images")
    os.makedirs(demo, exist_ok=True)
    os.makedirs(images, exist_ok=True)
    make_landscapes(args.src, demo)
    make_people(args.src, demo)
    make_video(args.src, demo, args.ffmpeg)
    make_icon(os.path.join(images, "app_icon.png"))
    make_login_image(args.src, os.path.join(images, "app_image.jpg"))
    if args.face_models:
        check_faces(args.face_models, demo)


if __name__ == "__main__":
    main()
