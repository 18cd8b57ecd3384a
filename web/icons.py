#!/usr/bin/python3
"""Draws the page's icons from the game's own art: a unit's prefab, seen from the front.

Every Sphere and Capsule of the prefab is drawn as the ellipsoid its transforms make of it (positions and
scales compose down the tree; a quarter turn about z swaps width and height), lit from the upper left,
depth-tested per pixel, translucent materials blended over what is behind them. Four PNG files:
icon-192.png and icon-512.png (the unit on a clear background) and icon-maskable-192.png and
icon-maskable-512.png (on the sky colour, inside the middle 80 % that every mask shape keeps).
usage: icons.py PREFAB OUTPUT_FOLDER
"""
import json
import pathlib
import struct
import sys
import zlib

import numpy as np

SKY = (0x8f, 0xc8, 0xf0)
LIGHT = np.array([-0.45, 0.6, 0.66])
LIGHT = LIGHT / np.linalg.norm(LIGHT)


def parse_colour(text):
    text = text.lstrip('#')
    rgba = [int(text[i:i + 2], 16) for i in range(0, len(text), 2)]
    return (rgba + [255])[:4]


def ellipsoids(node, position=(0.0, 0.0, 0.0), scale=(1.0, 1.0, 1.0)):
    transform = node.get('transform', {})
    local = transform.get('position', [0, 0, 0])
    here = tuple(position[i] + scale[i] * local[i] for i in range(3))
    size = tuple(scale[i] * transform.get('scale', [1, 1, 1])[i] for i in range(3))
    turned = abs(abs(transform.get('rotation', [0, 0, 0])[2]) - 90) < 1
    for component in node.get('components', []):
        if component.get('type') != 'MeshRenderer' or component.get('mesh') not in ('Sphere', 'Capsule'):
            continue
        radii = [0.5 * s for s in size]
        if component['mesh'] == 'Capsule':
            radii[1] *= 2  # a capsule of unit scale is twice as tall as it is wide
        if turned:
            radii[0], radii[1] = radii[1], radii[0]
        material = component.get('material', {})
        yield here, radii, parse_colour(material.get('color', '#ffffff')), 'emissive' in material
    for child in node.get('children', []):
        yield from ellipsoids(child, here, size)


def render(parts, size, fill):
    """The parts in an image of size x size pixels, the figure filling `fill` of its height."""
    lo = np.min([[p[0] - r[0], p[1] - r[1]] for p, r, _, _ in parts], axis=0)
    hi = np.max([[p[0] + r[0], p[1] + r[1]] for p, r, _, _ in parts], axis=0)
    centre, extent = (lo + hi) / 2, max(hi - lo) / fill
    coords = (np.arange(size) + 0.5) / size - 0.5
    x, y = np.meshgrid(centre[0] + coords * extent, centre[1] - coords * extent)
    depth = np.full((size, size), -np.inf)
    colour = np.zeros((size, size, 3))
    alpha = np.zeros((size, size))
    hits = []
    for position, radii, rgba, emissive in parts:
        u = (x - position[0]) / radii[0]
        v = (y - position[1]) / radii[1]
        d = 1 - u * u - v * v
        inside = d > 0
        w = np.sqrt(np.where(inside, d, 0))
        z = np.where(inside, position[2] + radii[2] * w, -np.inf)
        normal = np.stack([u / radii[0], v / radii[1], w / radii[2]], axis=-1)
        normal /= np.linalg.norm(normal, axis=-1, keepdims=True) + 1e-9
        light = 1.0 if emissive else 0.45 + 0.55 * np.clip(normal @ LIGHT, 0, 1)
        shade = np.array(rgba[:3])[None, None, :] * (light[..., None] if not emissive else 1.0)
        hits.append((z, np.clip(shade, 0, 255), rgba[3] / 255.0, inside))
    # Opaque parts: the nearest wins; then translucent ones in front of it, from the back.
    for z, shade, a, inside in hits:
        if a < 1:
            continue
        nearer = inside & (z > depth)
        depth = np.where(nearer, z, depth)
        colour = np.where(nearer[..., None], shade, colour)
        alpha = np.where(nearer, 1.0, alpha)
    translucent = sorted((h for h in hits if h[2] < 1), key=lambda h: float(np.max(h[0])))
    for z, shade, a, inside in translucent:
        over = inside & (z > depth)
        colour = np.where(over[..., None], shade * a + colour * (1 - a), colour)
        alpha = np.where(over, a + alpha * (1 - a), alpha)
    return colour, alpha  # colour premultiplied by alpha


def downsample(image, factor):
    h, w = image.shape[:2]
    return image.reshape(h // factor, factor, w // factor, factor, *image.shape[2:]).mean(axis=(1, 3))


def png(rgba):
    height, width = rgba.shape[:2]
    raw = b''.join(b'\0' + rgba[row].astype(np.uint8).tobytes() for row in range(height))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))

    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def main():
    prefab, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    parts = list(ellipsoids(json.loads(prefab.read_text(encoding='utf-8'))))
    if not parts:
        sys.exit('icons.py: ' + str(prefab) + ' has no sphere to draw')
    out.mkdir(parents=True, exist_ok=True)
    for name, fill, background in (('icon', 0.92, None), ('icon-maskable', 0.62, SKY)):
        for size in (512, 192):
            # Drawn at twice the size and averaged down: smooth edges.
            colour, alpha = render(parts, 2 * size, fill)
            if background is not None:
                colour = colour + np.array(background)[None, None, :] * (1 - alpha[..., None])
                alpha = np.ones_like(alpha)
            colour, alpha = downsample(colour, 2), downsample(alpha, 2)
            rgb = np.where(alpha[..., None] > 0, colour / np.maximum(alpha, 1e-9)[..., None], 0)
            image = np.dstack([np.round(np.clip(rgb, 0, 255)), np.round(alpha * 255)])
            (out / (name + '-' + str(size) + '.png')).write_bytes(png(image))

if __name__ == '__main__':
    main()
