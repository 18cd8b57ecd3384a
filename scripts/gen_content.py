#!/usr/bin/env python3
"""Writes the shipped game's content: the scene, the unit and skin prefabs, animation controllers and
sound descriptions. Deterministic: running it twice gives the same bytes. Edit this file, never its output.

    python3 scripts/gen_content.py            # writes under content/
    python3 scripts/gen_content.py --check    # exits 1 when content/ differs from what it would write
"""
import json
import math
import os
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content")

# ---------------------------------------------------------------------------------------------------------
# The catalogue. Each tier costs about 3.5x the one before and pays back a little more slowly, so the next
# unit is always in sight but takes longer to save for; selling returns half the price.

UNITS = [
    # name,                income/s, price
    ("Tobini Melonini",     1,        60),
    ("Quib",                3,        250),
    ("Ommel",               8,        900),
    ("Spikkit",             20,       3000),
    ("Rattrek",             50,       10000),
    ("Pockle",              130,      35000),
    ("Krunt",               340,      120000),
    ("Zendle",              900,      400000),
    ("Glimmet",             2400,     1400000),
    ("Hoovel",              6500,     5000000),
    ("Sporrel",             18000,    18000000),
    ("Blurp",               50000,    65000000),
    ("Thundrik",            140000,   250000000),
]
STARTER = 0  # "Tobini Melonini": the tutorial line and the carriage's favourite child point at it


def file_stem(name):
    return "".join(part for part in name.split())


# ---------------------------------------------------------------------------------------------------------
# Small builders

def r(v, nd=3):
    """Rounded numbers keep the files short and the output stable."""
    if isinstance(v, (list, tuple)):
        return [r(x, nd) for x in v]
    f = round(float(v), nd)
    if f == int(f):
        return int(f)
    return f


def obj(name, pos=None, rot=None, scale=None, comps=None, children=None, layer=None, tag=None,
        active=None):
    o = {"name": name}
    if tag is not None:
        o["tag"] = tag
    if layer is not None:
        o["layer"] = layer
    if active is not None:
        o["active"] = active
    t = {}
    if pos is not None:
        t["position"] = r(pos)
    if rot is not None:
        t["rotation"] = r(rot)
    if scale is not None:
        t["scale"] = r(scale) if isinstance(scale, (list, tuple)) else r(scale)
    if t:
        o["transform"] = t
    if comps:
        o["components"] = comps
    if children:
        o["children"] = children
    return o


def mat(color, shininess=0.3, emissive=None):
    m = {"color": color, "shininess": shininess}
    if emissive:
        m["emissive"] = emissive
    return m


def mesh(kind, color, shininess=0.3, emissive=None, shadows=True):
    c = {"type": "MeshRenderer", "mesh": kind, "material": mat(color, shininess, emissive)}
    if not shadows:
        c["castShadows"] = False
    return c


def part(name, kind, pos, scale, color, rot=None, shininess=0.3, emissive=None, children=None,
         shadows=True):
    return obj(name, pos=pos, rot=rot, scale=scale, comps=[mesh(kind, color, shininess, emissive, shadows)],
               children=children)


def solid(name, center, size, color, rot=None, kind="Box", shininess=0.15, layer=None, children=None,
          friction=None):
    col = {"type": "BoxCollider"}
    if friction is not None:
        col["friction"] = friction
    return obj(name, pos=center, rot=rot, scale=size, layer=layer,
               comps=[mesh(kind, color, shininess), col], children=children)


def trigger_box(size, center=(0, 0, 0)):
    return {"type": "BoxCollider", "isTrigger": True, "size": r(size), "center": r(center)}


def rect(amin, amax, pivot=(0.5, 0.5), pos=(0, 0), size=(100, 100)):
    return {"type": "RectTransform", "anchorMin": r(amin), "anchorMax": r(amax), "pivot": r(pivot),
            "anchoredPosition": r(pos), "sizeDelta": r(size)}


FILL = ((0, 0), (1, 1), (0.5, 0.5), (0, 0), (0, 0))


def text(s, size, color="#ffffff", align="MiddleCenter"):
    return {"type": "Text", "text": s, "fontSize": size, "alignment": align, "color": color}


def image(color, radius=None, raycast=True):
    c = {"type": "Image", "color": color}
    if radius is not None:
        c["cornerRadius"] = radius
    if not raycast:
        c["raycastTarget"] = False
    return c


def label(name, s, size, color="#ffffff", layout=FILL, align="MiddleCenter"):
    return obj(name, comps=[rect(*layout), text(s, size, color, align)])


def world_canvas(name, height, size, children, look=True, cap=0.1, hide_nearer=2.5):
    """A label plate above a model: drawn facing the camera, 100 canvas units to a metre. On the screen it
    is never taller than `cap` of the screen's height, and it hides when the camera is nearer than
    `hide_nearer` metres or it would sit on the player."""
    comps = [{"type": "Canvas", "renderMode": "WorldSpace"}, rect((0.5, 0.5), (0.5, 0.5), size=size),
             {"type": "WorldLabel", "maxScreenHeight": cap, "hideNearer": hide_nearer,
              "fadeIn": tween("inOutSine", 0.25), "fadeOut": tween("inOutSine", 0.2)}]
    if look:
        comps.append({"type": "LookAt"})
    return obj(name, pos=(0, height, 0), scale=0.01, comps=comps, children=children)


def ref(path):
    return {"ref": path}


def sound(name, clip):
    return obj(name, comps=[{"type": "AudioSource", "clip": "audio/%s.json" % clip}])


# ---------------------------------------------------------------------------------------------------------
# The cast's shapes: procedural meshes written to content/shapes/ (see the engine's shape loader). Each
# builder records its shape and returns its name; a model part names it.

CAST_SHAPES = {}


def shape_lathe(name, profile, segments=20, smooth=True, scale=None, colors=None):
    s = {"kind": "lathe", "profile": [r(p) for p in profile], "segments": segments, "smooth": smooth}
    if scale is not None:
        s["scale"] = r(scale)
    if colors is not None:
        assert len(colors) == len(profile), name
        s["colors"] = colors
    CAST_SHAPES[name] = s
    return name


def shape_tube(name, points, sides=8, caps=True):
    CAST_SHAPES[name] = {"kind": "tube", "points": [r(p) for p in points], "sides": sides, "caps": caps}
    return name


def shape_blob(name, parts, blend=0.12, resolution=20, colors=None):
    s = {"kind": "blob", "parts": [r(p) for p in parts], "blend": blend, "resolution": resolution}
    if colors is not None:
        assert len(colors) == len(parts), name
        s["colors"] = colors
    CAST_SHAPES[name] = s
    return name


def shaped(name, shape, pos=(0, 0, 0), color="#ffffff", rot=None, scale=None, shininess=0.3, emissive=None,
           children=None, shadows=True):
    c = {"type": "MeshRenderer", "shape": shape, "material": mat(color, shininess, emissive)}
    if not shadows:
        c["castShadows"] = False
    return obj(name, pos=pos, rot=rot, scale=scale, comps=[c], children=children)


def mirror_x(points):
    return [(-p[0],) + tuple(p[1:]) for p in points]


def sphere_profile(radius, y0=0.0, n=9):
    """A lathe profile for a ball of `radius` centred at y0, bottom to top."""
    return [(radius * math.sin(math.pi * k / (n - 1)), y0 - radius * math.cos(math.pi * k / (n - 1)))
            for k in range(n)]


# ---------------------------------------------------------------------------------------------------------
# Unit models. Every model faces +z with its feet at the origin and fits in a 1.4 m box (|x|, |z| <= 0.7,
# 0 <= y <= 1.4); the world places them by it. The prefab's root carries the animator, the face and the
# hop; everything visible hangs under "Rig", the part the hop moves, pivoted at the feet, so squash and
# stretch keep the feet on the ground. The parts the idle motion moves are named.

EYE_W, PUPIL = "#ffffff", "#2b2440"
SMILE = shape_tube("CastSmile", [(-0.5, 0.06, -0.04, 0.1), (-0.25, -0.12, 0.02, 0.11), (0, -0.18, 0.04, 0.12),
                                 (0.25, -0.12, 0.02, 0.11), (0.5, 0.06, -0.04, 0.1)], sides=6)


def eyes(y, z, spread=0.17, size=0.2, look=0.0):
    """Two eyes: a white, a pupil in front of it and a glint. The face component blinks them (their height)
    and turns them toward the player. `look` tilts them outward (degrees) for a wide-set stare."""
    out = []
    for side, x, yaw in (("L", -spread, -look), ("R", spread, look)):
        out.append(part("Eye" + side, "Sphere", (x, y, z), (size, size * 1.08, size * 0.7), EYE_W, shininess=0.7,
                        rot=(0, yaw, 0) if look else None,
                        children=[part("Pupil", "Sphere", (0, 0.02, 0.36), (0.52, 0.56, 0.42), PUPIL, shininess=0.9,
                                       children=[part("Glint", "Sphere", (0.26, 0.3, 0.42), (0.34, 0.34, 0.2),
                                                      "#ffffff", emissive="#ffffff", shadows=False)])]))
    return out


def smile(y, z, width=0.16, color="#7a2a3a"):
    return shaped("Mouth", SMILE, (0, y, z), color, scale=(width, width, width), shadows=False)


def cheeks(y, z, spread=0.26, color="#ff8fa8", size=0.1):
    return [part("Cheek" + s, "Sphere", (x, y, z), (size, size * 0.6, size * 0.4), color, shininess=0.1,
                 shadows=False) for s, x in (("L", -spread), ("R", spread))]


def feet(color, spread=0.18, z=0.05, size=0.24):
    return [part("Foot" + s, "Sphere", (x, size * 0.25, z), (size, size * 0.5, size * 1.25), color)
            for s, x in (("L", -spread), ("R", spread))]


def squash(part_path, amplitude, frequency, phase=0):
    m = {"part": part_path, "kind": "squash", "axis": [0, 1, 0], "amplitude": amplitude, "frequency": frequency}
    if phase:
        m["phase"] = phase
    return m


def swing(part_path, axis, amplitude, frequency, phase=0):
    m = {"part": part_path, "kind": "swing", "axis": list(axis), "amplitude": amplitude, "frequency": frequency}
    if phase:
        m["phase"] = phase
    return m


def bob(part_path, amplitude, frequency, phase=0):
    m = {"part": part_path, "kind": "bob", "axis": [0, 1, 0], "amplitude": amplitude, "frequency": frequency}
    if phase:
        m["phase"] = phase
    return m


def unit_model(i):
    """(children under the rig, idle motions, the part the greeting wiggles) of unit i. Motions name their
    parts from the rig."""
    if i == 0:  # Tobini Melonini: a round melon with its top sliced off, pink inside, and a curly sprout
        rind = ["#2a8a3a", "#37a846", "#3fbf4f", "#46c957", "#3fbf4f", "#3aae4a", "#e9ffd6", "#ff6f86", "#ff5470"]
        body_shape = shape_lathe("UnitTobiniBody", [(0, 0.03), (0.3, 0.05), (0.48, 0.2), (0.53, 0.4), (0.51, 0.58),
                                                   (0.44, 0.72), (0.4, 0.76), (0.26, 0.79), (0, 0.8)],
                                 segments=24, colors=rind)
        stripes = []
        for k, a in enumerate((40, 140, 220, 320, 90, 270)):
            s, c = math.sin(math.radians(a)), math.cos(math.radians(a))
            pts = [(rr * s * 1.01, y, rr * c * 1.01, 0.03) for rr, y in ((0.34, 0.07), (0.49, 0.2), (0.535, 0.4),
                                                                          (0.515, 0.58), (0.44, 0.72))]
            stripes.append(shaped("Stripe%d" % k, shape_tube("UnitTobiniStripe%d" % k, pts, sides=5), color="#1f7a30",
                                  shadows=False))
        seeds = [part("Seed%d" % k, "Sphere", (x, 0.795, z), (0.05, 0.02, 0.08), "#2b2440", shadows=False,
                      rot=(0, a, 0)) for k, (x, z, a) in enumerate(((-0.12, 0.06, 20), (0.13, -0.04, -30),
                                                                     (0.0, -0.16, 60), (0.06, 0.14, -10)))]
        sprout = shaped("Sprout", shape_tube("UnitTobiniSprout", [(0, 0.78, -0.05, 0.03), (0.02, 0.9, -0.06, 0.026),
                                                                 (0.1, 0.97, -0.04, 0.022), (0.16, 0.93, -0.02, 0.018)]),
                        color="#5a8a2a")
        leaf = shaped("Leaf", shape_blob("UnitTobiniLeaf", [(0.1, 0.0, 0, 0.12, 0.04, 0.065)], resolution=14),
                      (0.04, 0.9, -0.06), "#6fd34a", rot=(0, 0, 25))
        arm = [(0, 0, 0, 0.065), (-0.09, -0.05, 0.03, 0.06), (-0.13, -0.13, 0.07, 0.055)]
        arms = [obj("ArmL", pos=(-0.5, 0.36, 0.04), children=[
                    shaped("Limb", shape_tube("UnitTobiniArmL", arm), color="#3fbf4f")]),
                obj("ArmR", pos=(0.5, 0.36, 0.04), children=[
                    shaped("Limb", shape_tube("UnitTobiniArmR", mirror_x(arm)), color="#3fbf4f")])]
        body = obj("Body", children=[shaped("Rind", body_shape, color="#ffffff", shininess=0.45)] + stripes + seeds
                   + arms + [sprout, leaf, smile(0.3, 0.49, width=0.2)] + eyes(0.46, 0.45, spread=0.17, size=0.19)
                   + cheeks(0.34, 0.47, spread=0.31))
        return [body] + feet("#ffb347", spread=0.2), [
            squash("Body", 0.07, 1.4),
            swing("Body", (0, 0, 1), 3, 0.7),
            swing("Body/Leaf", (0, 1, 0), 18, 1.4),
            swing("Body/ArmL", (0, 0, 1), 22, 1.4),
            swing("Body/ArmR", (0, 0, 1), 22, 1.4, 180),
        ], "Body"
    if i == 1:  # Quib: a tall, leaning bean-shaped sprite with a curled feeler and stubby arms
        blob = shape_blob("UnitQuibBody", [(0, 0.33, 0, 0.3, 0.33, 0.27), (0.03, 0.72, 0, 0.22, 0.3, 0.2),
                                           (0.06, 1.0, 0, 0.13, 0.13, 0.13), (0, 0.32, 0.1, 0.2, 0.22, 0.18)],
                          blend=0.16, resolution=22, colors=["#4fd1c5", "#45c2b6", "#38b2a6", "#b8f5ec"])
        feeler = shape_tube("UnitQuibFeeler", [(0.06, 1.08, 0, 0.035), (0.09, 1.2, 0, 0.03), (0.18, 1.3, 0, 0.026),
                                               (0.28, 1.27, 0, 0.022), (0.29, 1.18, 0, 0.018), (0.22, 1.17, 0, 0.016)])
        arm = [(0, 0, 0, 0.055), (-0.09, -0.07, 0.03, 0.05), (-0.12, -0.16, 0.07, 0.045)]
        body = obj("Body", rot=(0, 0, -6), children=[
            shaped("Torso", blob, color="#ffffff", shininess=0.5),
            shaped("Feeler", feeler, color="#38b2a6"),
            part("Tip", "Sphere", (0.22, 1.17, 0), (0.09, 0.09, 0.09), "#ff6fb5", shininess=0.6),
            obj("ArmL", pos=(-0.25, 0.5, 0.04), children=[shaped("Limb", shape_tube("UnitQuibArmL", arm), color="#38b2a6")]),
            obj("ArmR", pos=(0.25, 0.5, 0.04), children=[shaped("Limb", shape_tube("UnitQuibArmR", mirror_x(arm)),
                                                                color="#38b2a6")]),
            smile(0.6, 0.23, width=0.13),
        ] + eyes(0.8, 0.19, spread=0.09, size=0.15))
        return [body] + feet("#2c7a73", spread=0.13, size=0.2), [
            swing("Body", (0, 0, 1), 7, 0.9),
            squash("Body", 0.05, 1.8),
            swing("Body/ArmL", (0, 0, 1), 30, 1.8),
            swing("Body/ArmR", (0, 0, 1), 30, 1.8, 180),
            swing("Body/Feeler", (0, 1, 0), 10, 0.9),
        ], "Body"
    if i == 2:  # Ommel: a wide, plump lilac puff ringed by a scalloped frill, a tiny red beret on top
        parts = [(0, 0.36, 0, 0.46, 0.34, 0.44), (0, 0.56, 0, 0.3, 0.2, 0.28)]
        colors = ["#c3a2ff", "#b48ff5"]
        for k in range(9):
            a = 2 * math.pi * (k + 0.5) / 9
            parts.append((0.5 * math.sin(a), 0.16, 0.5 * math.cos(a), 0.15, 0.1, 0.15))
            colors.append("#ece0ff")
        blob = shape_blob("UnitOmmelBody", parts, blend=0.07, resolution=26, colors=colors)
        beret = shape_lathe("UnitOmmelBeret", [(0, 0), (0.16, 0.0), (0.22, 0.03), (0.21, 0.07), (0.12, 0.1), (0, 0.11)],
                            segments=16)
        hat = obj("Hat", pos=(0.04, 0.7, -0.02), rot=(-6, 0, -14), children=[
            shaped("Beret", beret, color="#ff4b3e", shininess=0.5),
            part("Stalk", "Sphere", (0, 0.12, 0), (0.05, 0.06, 0.05), "#ff4b3e")])
        body = obj("Body", children=[shaped("Puff", blob, color="#ffffff", shininess=0.35), hat,
                                     smile(0.36, 0.43, width=0.18)]
                   + eyes(0.5, 0.38, spread=0.15, size=0.19) + cheeks(0.41, 0.41, color="#ff9d6c", spread=0.27))
        return [body], [
            squash("Body", 0.1, 0.8),
            swing("Body/Hat", (0, 0, 1), 10, 0.8, 90),
        ], "Body"
    if i == 3:  # Spikkit: a prickly green sitter in a clay pot, arms bent up, a pink bloom on its head
        pot = shape_lathe("UnitSpikkitPot", [(0, 0), (0.2, 0), (0.24, 0.04), (0.3, 0.28), (0.35, 0.3), (0.36, 0.37),
                                             (0.3, 0.38), (0, 0.36)], segments=20, smooth=False,
                          colors=["#b85a34", "#c96640", "#d9734a", "#d9734a", "#c45f38", "#c45f38", "#8a4a2a",
                                  "#6b3a20"])
        trunk = shape_lathe("UnitSpikkitTrunk", [(0, 0.3), (0.2, 0.33), (0.23, 0.5), (0.22, 0.78), (0.18, 0.96),
                                                 (0.09, 1.04), (0, 1.05)], segments=18,
                            colors=["#3aa85a", "#3aa85a", "#4cc36b", "#55cc74", "#4cc36b", "#5fd67c", "#5fd67c"])
        arm = [(0, 0, 0, 0.075), (-0.14, -0.01, 0, 0.072), (-0.21, 0.06, 0, 0.068), (-0.22, 0.2, 0, 0.062),
               (-0.22, 0.28, 0, 0.055)]
        spines = [part("Spine%d" % k, "Cone", p, (0.03, 0.07, 0.03), "#fff6d6", rot=rt, shadows=False)
                  for k, (p, rt) in enumerate((((0.0, 1.06, 0.0), (0, 0, 0)), ((-0.15, 0.96, 0.08), (20, 0, 40)),
                                               ((0.16, 0.92, 0.05), (15, 0, -45)), ((-0.42, 0.93, 0), (0, 0, 0)),
                                               ((0.4, 0.95, 0), (0, 0, 0)), ((0.1, 0.5, 0.2), (80, 0, 0))))]
        bloom = shape_lathe("UnitSpikkitBloom", [(0, 0), (0.08, 0.02), (0.15, 0.07), (0.12, 0.09), (0.05, 0.07), (0, 0.1)],
                            segments=10, colors=["#ff6fb5", "#ff6fb5", "#ff8fc8", "#ffb0d8", "#ffe135", "#ffe135"])
        body = obj("Body", children=[
            shaped("Trunk", trunk, color="#ffffff", shininess=0.2),
            obj("ArmL", pos=(-0.2, 0.6, 0), children=[shaped("Limb", shape_tube("UnitSpikkitArmL", arm), color="#4cc36b")]),
            obj("ArmR", pos=(0.2, 0.68, 0), children=[
                shaped("Limb", shape_tube("UnitSpikkitArmR", mirror_x(arm[:4])), color="#4cc36b")]),
            shaped("Flower", bloom, (0.05, 1.02, 0), rot=(0, 0, -12), shininess=0.5),
            smile(0.62, 0.21, width=0.12),
        ] + spines + eyes(0.8, 0.18, spread=0.08, size=0.13))
        return [shaped("Pot", pot, color="#ffffff", shininess=0.1), body], [
            swing("Body/ArmL", (0, 0, 1), 18, 1.1),
            swing("Body/ArmR", (0, 0, 1), 18, 1.1, 180),
            squash("Body", 0.05, 1.1, 90),
            swing("Body", (1, 0, 0), 3, 0.55),
        ], "Body"
    if i == 4:  # Rattrek: a domed steel-blue beetle on four fat wheels, feelers up and a red tail fin
        shell = shape_blob("UnitRattrekShell", [(0, 0.4, -0.02, 0.5, 0.22, 0.55), (0, 0.55, -0.08, 0.4, 0.2, 0.42),
                                                (0, 0.42, 0.34, 0.34, 0.18, 0.2)],
                           blend=0.12, resolution=24, colors=["#6b8cff", "#3a58c9", "#9bb2ff"])
        tyre = shape_lathe("UnitRattrekWheel", [(0, -0.07), (0.12, -0.075), (0.165, -0.05), (0.175, 0), (0.165, 0.05),
                                                (0.12, 0.075), (0, 0.07)], segments=16,
                           colors=["#ffd23f", "#30344a", "#30344a", "#30344a", "#30344a", "#30344a", "#ffd23f"])
        wheels = [shaped("Wheel" + n, tyre, (x, 0.175, z), rot=(0, 0, 90), shininess=0.2)
                  for n, x, z in (("FL", -0.46, 0.3), ("FR", 0.46, 0.3), ("BL", -0.46, -0.32), ("BR", 0.46, -0.32))]
        feeler = [(0, 0, 0, 0.022), (0.04, 0.16, 0.08, 0.02), (0.12, 0.3, 0.1, 0.018), (0.2, 0.36, 0.06, 0.016)]
        body = obj("Body", children=[
            shaped("Shell", shell, color="#ffffff", shininess=0.45),
            shaped("FeelerL", shape_tube("UnitRattrekFeelerL", mirror_x(feeler), sides=6), (-0.12, 0.66, 0.2), "#30344a"),
            shaped("FeelerR", shape_tube("UnitRattrekFeelerR", feeler, sides=6), (0.12, 0.66, 0.2), "#30344a"),
            part("KnobL", "Sphere", (-0.32, 1.02, 0.26), (0.08, 0.08, 0.08), "#ffd23f", emissive="#403000"),
            part("KnobR", "Sphere", (0.32, 1.02, 0.26), (0.08, 0.08, 0.08), "#ffd23f", emissive="#403000"),
            part("Fin", "RoundedBox", (0, 0.66, -0.44), (0.05, 0.18, 0.28), "#ff4b3e", rot=(-30, 0, 0)),
            part("GoggleL", "Cylinder", (-0.14, 0.5, 0.49), (0.22, 0.03, 0.22), "#ffd23f", rot=(90, 0, 0), shininess=0.9),
            part("GoggleR", "Cylinder", (0.14, 0.5, 0.49), (0.22, 0.03, 0.22), "#ffd23f", rot=(90, 0, 0), shininess=0.9),
            smile(0.37, 0.53, width=0.2),
        ] + eyes(0.5, 0.52, spread=0.14, size=0.15))
        return wheels + [body], [
            bob("Body", 0.03, 2.6),
            squash("Body", 0.04, 1.3),
            swing("Body", (0, 0, 1), 3, 1.3),
        ], "Body"
    if i == 5:  # Pockle: a mint egg peeking out of a split purple husk, with long, drooping ears
        pod = shape_blob("UnitPocklePod", [(0, 0.44, 0.04, 0.32, 0.4, 0.3), (0, 0.32, 0.04, 0.34, 0.26, 0.32),
                                           (0, 0.32, 0.2, 0.22, 0.2, 0.14)],
                         blend=0.14, resolution=22, colors=["#9ad66b", "#8ccb5e", "#c8f0a6"])
        husk = shape_blob("UnitPockleHusk", [(-0.24, 0.45, -0.1, 0.18, 0.42, 0.28), (0.24, 0.45, -0.1, 0.18, 0.42, 0.28),
                                             (0, 0.23, -0.12, 0.34, 0.2, 0.28)], blend=0.06, resolution=20)
        ear = [(0, 0, 0, 0.055), (-0.1, 0.1, 0, 0.065), (-0.26, 0.08, 0, 0.065), (-0.38, -0.08, 0.02, 0.055),
               (-0.42, -0.26, 0.04, 0.04), (-0.4, -0.36, 0.05, 0.03)]
        body = obj("Body", children=[
            shaped("Pod", pod, color="#ffffff", shininess=0.4),
            shaped("Husk", husk, color="#8a6bd8", shininess=0.2),
            obj("EarL", pos=(-0.13, 0.8, 0), children=[shaped("Ear", shape_tube("UnitPockleEarL", ear), color="#9ad66b")]),
            obj("EarR", pos=(0.13, 0.8, 0), children=[shaped("Ear", shape_tube("UnitPockleEarR", mirror_x(ear)),
                                                             color="#9ad66b")]),
            smile(0.38, 0.33, width=0.15),
        ] + eyes(0.56, 0.3, spread=0.12, size=0.16) + cheeks(0.44, 0.31, spread=0.21))
        return [body] + feet("#c9a66b", spread=0.16, size=0.2), [
            swing("Body/EarL", (0, 0, 1), 16, 1.2),
            swing("Body/EarR", (0, 0, 1), 16, 1.2, 180),
            squash("Body", 0.06, 1.2),
        ], "Body"
    if i == 6:  # Krunt: a round grey pebble standing on its edge on stick legs, two stubby horns on top
        disc = shape_blob("UnitKruntStone", [(0, 0.4, 0, 0.46, 0.43, 0.16), (0.1, 0.55, 0.02, 0.26, 0.22, 0.13),
                                              (-0.18, 0.3, 0.02, 0.2, 0.16, 0.12)],
                          blend=0.1, resolution=24, colors=["#a7a9b8", "#b8bac8", "#9597a8"])
        horn = [(0, 0, 0, 0.055), (-0.04, 0.1, 0, 0.042), (-0.02, 0.18, 0, 0.026)]
        specks = [part("Speck%d" % k, "Sphere", (x, y, 0.14), (0.08, 0.07, 0.04), "#6d7086", shadows=False)
                  for k, (x, y) in enumerate(((-0.28, 0.56), (0.28, 0.22), (0.3, 0.6), (-0.2, 0.14)))]
        leg = [(0, 0.32, 0, 0.04), (0.02, 0.18, 0.03, 0.035), (0, 0.05, 0.02, 0.032)]
        body = obj("Body", pos=(0, 0.3, 0), children=[
            shaped("Disc", disc, color="#ffffff", shininess=0.12),
            shaped("HornL", shape_tube("UnitKruntHornL", horn, sides=6), (-0.2, 0.78, 0), "#d8d2c0"),
            shaped("HornR", shape_tube("UnitKruntHornR", mirror_x(horn), sides=6), (0.2, 0.78, 0), "#d8d2c0"),
            smile(0.28, 0.16, width=0.13),
        ] + specks + eyes(0.46, 0.15, spread=0.14, size=0.16))
        legs = [shaped("Leg" + s, shape_tube("UnitKruntLeg" + s, [(x * p[0] + x * 0.14,) + p[1:] for p in leg], sides=6),
                       color="#3b3f52") for s, x in (("L", -1), ("R", 1))]
        return legs + feet("#ff6fb5", spread=0.15, size=0.18) + [body], [
            swing("Body", (0, 0, 1), 10, 0.7),
            squash("Body", 0.05, 1.4),
        ], "Body"
    if i == 7:  # Zendle: a coral teardrop, point up, with a curly sprout and one leaf, bouncing on the spot
        drop = shape_lathe("UnitZendleBody", [(0, 0.01), (0.28, 0.03), (0.4, 0.16), (0.42, 0.34), (0.34, 0.56),
                                              (0.2, 0.76), (0.07, 0.9), (0, 0.94)], segments=22,
                           colors=["#e8604f", "#ff7a6a", "#ff8a7a", "#ff8a7a", "#ff9a86", "#ffad96", "#ffc0a8",
                                   "#ffc0a8"])
        stem = shape_tube("UnitZendleStem", [(0, 0.9, 0, 0.03), (0.01, 1.0, 0, 0.026), (0.08, 1.08, 0, 0.022),
                                             (0.16, 1.06, 0, 0.02), (0.18, 0.99, 0, 0.018)])
        leaf = shape_blob("UnitZendleLeaf", [(0.12, 0, 0, 0.15, 0.04, 0.08), (0.22, 0.01, 0, 0.08, 0.035, 0.05)],
                          blend=0.06, resolution=16)
        body = obj("Body", children=[
            shaped("Drop", drop, color="#ffffff", shininess=0.55),
            shaped("Stem", stem, color="#6b8a2a"),
            obj("Leaf", pos=(0.01, 1.0, 0), children=[shaped("Blade", leaf, rot=(0, 0, 20), scale=(1.5, 1.5, 1.5),
                                                          color="#3fbf4f")]),
            smile(0.22, 0.39, width=0.16),
        ] + eyes(0.36, 0.37, spread=0.14, size=0.17) + cheeks(0.27, 0.38, spread=0.26))
        return [body] + feet("#c0392b", spread=0.15, size=0.2), [
            squash("Body", 0.1, 1.6),
            swing("Body/Leaf", (0, 1, 0), 25, 0.8),
        ], "Body"
    if i == 8:  # Glimmet: a round lantern creature hanging from a shepherd's crook, glowing
        crook = shape_tube("UnitGlimmetCrook", [(0.44, 0.045, -0.12, 0.04), (0.44, 0.6, -0.12, 0.038), (0.42, 1.12, -0.12, 0.035),
                                                (0.32, 1.32, -0.12, 0.032), (0.14, 1.35, -0.12, 0.03), (0.03, 1.27, -0.12, 0.028)],
                           sides=8)
        foot = shape_lathe("UnitGlimmetFoot", [(0, 0), (0.2, 0), (0.22, 0.03), (0.1, 0.06), (0.05, 0.1), (0, 0.1)],
                           segments=16)
        glow = shape_lathe("UnitGlimmetGlow", [(0, -0.28), (0.17, -0.26), (0.26, -0.12), (0.27, 0.06), (0.21, 0.22),
                                               (0, 0.26)], segments=20)
        roof = shape_lathe("UnitGlimmetRoof", [(0, 0), (0.3, 0), (0.31, 0.04), (0.14, 0.14), (0.04, 0.22), (0, 0.24)],
                           segments=16)
        cap = shape_lathe("UnitGlimmetBase", [(0, -0.05), (0.16, -0.05), (0.22, 0), (0.18, 0.04), (0, 0.04)], segments=16)
        lamp = obj("Lamp", pos=(0.02, 1.25, -0.12), children=[
            shaped("String", shape_tube("UnitGlimmetString", [(0, 0, 0, 0.012), (0, -0.12, 0, 0.012)], sides=4),
                   color="#30344a"),
            obj("Cage", pos=(0, -0.46, 0.1), children=[
                shaped("Glow", glow, color="#fff3a0", shininess=0.2, emissive="#ffc21a"),
                shaped("Roof", roof, (0, 0.22, 0), "#ff4b3e", shininess=0.4),
                shaped("Base", cap, (0, -0.28, 0), "#ff4b3e"),
                smile(-0.08, 0.265, width=0.13, color="#8a4a10"),
            ] + eyes(0.05, 0.26, spread=0.095, size=0.12)),
        ])
        return [shaped("Crook", crook, color="#6b4423", shininess=0.2), shaped("Foot", foot, (0.44, 0, -0.12), "#6b4423"),
                lamp], [
            swing("Lamp", (0, 0, 1), 12, 0.6),
            squash("Lamp/Cage/Glow", 0.08, 1.8),
        ], "Lamp/Cage"
    if i == 9:  # Hoovel: a fluffy cloud with a raindrop friend dangling below, floating
        puffs = [(0, 0, 0, 0.36, 0.3, 0.3), (-0.33, -0.06, 0, 0.25, 0.22, 0.24), (0.34, -0.05, 0, 0.26, 0.23, 0.24),
                 (0.1, 0.21, -0.04, 0.24, 0.22, 0.22), (-0.17, 0.17, -0.05, 0.2, 0.18, 0.2), (0, -0.13, 0.02, 0.42, 0.12, 0.26)]
        cloud_shape = shape_blob("UnitHoovelCloud", puffs, blend=0.09, resolution=26,
                                 colors=["#ffffff", "#f4f8ff", "#f4f8ff", "#ffffff", "#ffffff", "#cfe6ff"])
        drop = shape_lathe("UnitHoovelDrop", [(0, -0.14), (0.09, -0.12), (0.13, -0.03), (0.09, 0.07), (0.03, 0.15), (0, 0.18)],
                           segments=14)
        cloud = obj("Cloud", pos=(0, 0.88, 0), children=[shaped("Fluff", cloud_shape, color="#ffffff", shininess=0.15),
                                                         smile(-0.07, 0.3, width=0.15)]
                    + eyes(0.04, 0.28, spread=0.12, size=0.14) + cheeks(-0.02, 0.3, spread=0.22, color="#9fd6ff"))
        drop_obj = obj("Drop", pos=(0, 0.3, 0.06), children=[shaped("Water", drop, color="#4db8ff", shininess=0.9)])
        return [cloud, drop_obj], [
            bob("Cloud", 0.08, 0.5),
            bob("Drop", 0.1, 1.0, 180),
            {"part": "Cloud", "kind": "squash", "axis": [1, 0, 0], "amplitude": 0.06, "frequency": 1.0},
        ], "Cloud"
    if i == 10:  # Sporrel: a mushroom with a wide spotted red cap, its face on the stem
        stem = shape_lathe("UnitSporrelStem", [(0, 0), (0.25, 0.01), (0.27, 0.08), (0.22, 0.3), (0.2, 0.55), (0.23, 0.74),
                                               (0, 0.76)], segments=18)
        cap_shape = shape_lathe("UnitSporrelCap", [(0, -0.06), (0.3, -0.03), (0.52, -0.06), (0.62, -0.01), (0.58, 0.12),
                                                   (0.42, 0.26), (0.2, 0.35), (0, 0.37)], segments=24,
                                colors=["#ffe3c4", "#ffe3c4", "#ffd6b0", "#ff3b4f", "#ff3b4f", "#ff3b4f", "#ff4f60",
                                        "#ff4f60"])
        spots = [part("Spot%d" % k, "Sphere", p, (0.14, 0.05, 0.14), "#ffffff", rot=rt, shadows=False)
                 for k, (p, rt) in enumerate((((0, 0.37, 0), (0, 0, 0)), ((0.3, 0.24, 0.2), (-25, 0, -30)),
                                              ((-0.3, 0.22, 0.22), (-25, 0, 30)), ((0.12, 0.22, -0.38), (35, 0, -10)),
                                              ((-0.46, 0.1, -0.1), (0, 0, 55)), ((0.5, 0.08, -0.12), (0, 0, -55))))]
        cap = obj("Cap", pos=(0, 0.72, 0), children=[shaped("Dome", cap_shape, color="#ffffff", shininess=0.5)] + spots)
        body = obj("Stem", children=[shaped("Column", stem, color="#fff0d6", shininess=0.2), smile(0.3, 0.22, width=0.12)]
                   + eyes(0.46, 0.2, spread=0.09, size=0.13), )
        return [body, cap], [
            squash("Cap", 0.08, 0.9),
            squash("Stem", 0.04, 0.9, 180),
            swing("Cap", (0, 0, 1), 5, 0.45),
        ], "Cap"
    if i == 11:  # Blurp: a see-through bubble with a pink critter inside and two baby bubbles on top
        film = shape_lathe("UnitBlurpFilm", sphere_profile(0.52, 0, 11), segments=24)
        critter = shape_blob("UnitBlurpCritter", [(0, 0, 0, 0.22, 0.19, 0.21), (0, -0.12, 0.02, 0.24, 0.1, 0.2)],
                         blend=0.08, resolution=16)
        tuft = shape_tube("UnitBlurpTuft", [(0, 0.17, 0, 0.035), (0.02, 0.25, 0, 0.03), (0.08, 0.29, 0, 0.025),
                                             (0.12, 0.25, 0, 0.02)], sides=6)
        bubble = obj("Bubble", pos=(0, 0.62, 0), children=[
            shaped("Film", film, color="#8fe3ff90", shininess=1.0, shadows=False),
            part("Shine", "Sphere", (-0.22, 0.25, 0.42), (0.14, 0.09, 0.04), "#ffffff", emissive="#ffffff", shadows=False),
            part("Baby", "Sphere", (0.34, 0.6, 0.0), (0.15, 0.15, 0.15), "#8fe3ff90", shininess=1.0, shadows=False),
            part("Baby2", "Sphere", (0.22, 0.7, 0.04), (0.08, 0.08, 0.08), "#8fe3ff90", shininess=1.0, shadows=False),
            obj("Critter", pos=(0, -0.12, 0), children=[
                shaped("Blob", critter, color="#ff7ac8", shininess=0.5),
                shaped("Tuft", tuft, color="#ff7ac8"),
                smile(-0.06, 0.2, width=0.08)] + eyes(0.04, 0.17, spread=0.08, size=0.1))])
        return [bubble], [
            bob("Bubble", 0.1, 0.7),
            {"part": "Bubble/Film", "kind": "squash", "axis": [1, 0, 0], "amplitude": 0.06, "frequency": 1.4},
            swing("Bubble/Critter", (0, 1, 0), 35, 0.35),
        ], "Bubble/Critter"
    # 12 Thundrik: an upright storm-blue lizard king, gold spikes down its back, a crown and a curled tail
    torso = shape_blob("UnitThundrikTorso", [(0, 0.42, 0, 0.3, 0.3, 0.27), (0, 0.22, 0, 0.29, 0.17, 0.26),
                                             (0, 0.38, 0.12, 0.22, 0.25, 0.18)], blend=0.12, resolution=22,
                       colors=["#3f7fd9", "#3670c4", "#d8c2ff"])
    head_shape = shape_blob("UnitThundrikHead", [(0, 0, 0, 0.26, 0.22, 0.25), (0, -0.05, 0.2, 0.18, 0.12, 0.16)],
                            blend=0.1, resolution=20, colors=["#3f7fd9", "#6aa0ff"])
    crown_band = shape_lathe("UnitThundrikCrown", [(0.17, 0), (0.19, 0.02), (0.18, 0.08), (0.16, 0.09)], segments=16,
                             smooth=False)
    tail_pts = [(0, 0, 0, 0.12), (0.04, -0.08, -0.2, 0.1), (0.16, -0.12, -0.34, 0.075), (0.36, -0.08, -0.36, 0.055),
                (0.5, 0.04, -0.26, 0.036), (0.48, 0.16, -0.16, 0.022)]
    arm = [(0, 0, 0, 0.06), (-0.08, -0.12, 0.06, 0.05), (-0.06, -0.2, 0.14, 0.04)]
    spikes = [part("Spike%d" % k, "Cone", (0, 0.66 - 0.17 * k, -0.24 - 0.04 * k), (0.13, 0.17, 0.13), "#ffd23f",
                   rot=(-40, 0, 0), shininess=0.6) for k in range(3)]
    crown = [part("CrownTip%d" % k, "Cone", (0.17 * math.sin(a), 0.32, 0.17 * math.cos(a)), (0.08, 0.12, 0.08),
                  "#ffd23f", shininess=0.9, emissive="#402c00") for k, a in enumerate((-0.9, 0, 0.9, 2.2, -2.2))]
    head = obj("Head", pos=(0, 0.9, 0.08), children=[
        shaped("Skull", head_shape, color="#ffffff", shininess=0.4),
        shaped("CrownBand", crown_band, (0, 0.18, 0), "#ffd23f", shininess=0.9),
        smile(-0.09, 0.39, width=0.14)] + crown + eyes(0.07, 0.21, spread=0.12, size=0.13, look=12))
    body = obj("Torso", children=[
        shaped("Belly", torso, color="#ffffff", shininess=0.4),
        obj("ArmL", pos=(-0.26, 0.5, 0.08), children=[shaped("Limb", shape_tube("UnitThundrikArmL", arm), color="#3f7fd9")]),
        obj("ArmR", pos=(0.26, 0.5, 0.08), children=[shaped("Limb", shape_tube("UnitThundrikArmR", mirror_x(arm)),
                                                            color="#3f7fd9")])] + spikes)
    tail = obj("Tail", pos=(0, 0.24, -0.2), children=[shaped("Whip", shape_tube("UnitThundrikTail", tail_pts, sides=10),
                                                              color="#3f7fd9", shininess=0.4)])
    return [body, head, tail] + feet("#6b3fd6", spread=0.17, size=0.22), [
        swing("Tail", (0, 1, 0), 22, 1.0),
        swing("Head", (0, 0, 1), 7, 0.5),
        squash("Torso", 0.05, 1.0),
        swing("Torso/ArmL", (1, 0, 0), 20, 1.0),
        swing("Torso/ArmR", (1, 0, 0), 20, 1.0, 180),
    ], "Torso"


def eye_paths(children, prefix=""):
    """Child paths (below the prefab's root) of every eye in a model."""
    out = []
    for c in children:
        path = prefix + c["name"]
        if c["name"] in ("EyeL", "EyeR"):
            out.append(path)
        out += eye_paths(c.get("children", []), path + "/")
    return out


def unit_controller(idle_motions, hello_part):
    # "Idle" is the placed and stealable units' greeting: a happy wiggle (the hop itself is the Hop
    # component's), then back to the unit's own idle motion.
    return {
        "parameters": {"Idle": "trigger"},
        "defaultState": "Idle",
        "states": {
            "Idle": {"motions": idle_motions},
            "Hello": {"duration": 0.8, "next": "Idle", "fadeIn": 0.05, "motions": [
                swing(hello_part, (0, 0, 1), 12, 2.5),
                swing(hello_part, (0, 1, 0), 10, 1.25, 90),
            ]},
        },
        "transitions": [{"to": "Hello", "when": {"Idle": True}}],
    }


def unit_prefab(i):
    """(prefab, controller) of unit i."""
    children, motions, hello = unit_model(i)
    stem = file_stem(UNITS[i][0])
    rig = [obj("Rig", children=children)]
    for m in motions:
        m["part"] = "Rig/" + m["part"]
    prefab = obj("Model%s" % stem, comps=[
        {"type": "Animator", "controller": "animation/Unit%s.json" % stem},
        {"type": "Face", "eyes": [ref(p) for p in eye_paths(rig)]},
        {"type": "Hop", "body": ref("Rig")}], children=rig)
    return prefab, unit_controller(motions, "Rig/" + hello)


# ---------------------------------------------------------------------------------------------------------
# Figures: the three player skins and the bots. Feet at the origin, 1.9 m tall, facing +z. The animators
# move "Torso", "Torso/Head", "Torso/ArmL/R" and "LegL/R"; each style builds those parts its own way.

FIG_TORSO = shape_lathe("FigTorso", [(0, 0), (0.24, 0.0), (0.3, 0.14), (0.31, 0.36), (0.27, 0.54), (0.14, 0.64),
                                     (0, 0.66)], segments=18, scale=(1, 0.7))
FIG_SLEEVE = shape_tube("FigSleeve", [(0, 0, 0, 0.095), (0.02, -0.2, 0, 0.088), (0.03, -0.38, 0.02, 0.078)], sides=8)
FIG_LEG = shape_tube("FigLeg", [(0, 0.02, 0, 0.12), (0, -0.36, 0.01, 0.11), (0, -0.76, 0.0, 0.1)], sides=8)
FIG_SHOE = shape_blob("FigShoe", [(0, 0.07, 0.05, 0.13, 0.08, 0.19), (0, 0.1, -0.04, 0.12, 0.1, 0.12)], blend=0.06,
                      resolution=12)


def figure(name, c, controller, style="round", extras_head=(), extras_body=(), hat=None, look=True):
    """c: colours skin, shirt, trousers, shoes, accent. style "round" (tubes and lathes), "boxy" (a robot's
    blocks) or "leafy" (slim, a sprout's leaves for hair)."""
    boxy = style == "boxy"
    head_part = (part("Face", "RoundedBox", (0, 0.2, 0), (0.5, 0.44, 0.46), c["skin"], shininess=0.5) if boxy else
                 part("Face", "Sphere", (0, 0.2, 0), (0.56, 0.54, 0.52), c["skin"], shininess=0.35))
    head = obj("Head", pos=(0, 0.7, 0), children=[head_part, smile(0.08, 0.24 if boxy else 0.26, width=0.13)]
               + eyes(0.24, 0.22, spread=0.12, size=0.13) + ([hat] if hat else []) + list(extras_head))
    arms = []
    for s, x in (("L", -1), ("R", 1)):
        if boxy:
            limb = [part("Sleeve", "RoundedBox", (x * 0.05, -0.2, 0), (0.18, 0.42, 0.18), c["shirt"]),
                    part("Hand", "RoundedBox", (x * 0.06, -0.47, 0), (0.16, 0.14, 0.16), c["skin"], shininess=0.6)]
        else:
            limb = [shaped("Sleeve", FIG_SLEEVE, (x * 0.02, 0, 0), c["shirt"]),
                    part("Hand", "Sphere", (x * 0.06, -0.46, 0.02), (0.16, 0.16, 0.16), c["skin"])]
        arms.append(obj("Arm" + s, pos=(x * 0.34, 0.56, 0), children=limb))
    chest = (part("Chest", "RoundedBox", (0, 0.3, 0), (0.62, 0.6, 0.4), c["shirt"], shininess=0.4) if boxy else
             shaped("Chest", FIG_TORSO, (0, -0.02, 0), c["shirt"], shininess=0.25))
    torso = obj("Torso", pos=(0, 0.95, 0), children=[
        chest,
        part("Belt", "RoundedBox", (0, 0.02, 0), (0.6 if boxy else 0.5, 0.1, 0.42 if boxy else 0.36), c["accent"]),
        head] + arms + list(extras_body))
    legs = []
    for s, x in (("L", -1), ("R", 1)):
        if boxy:
            limb = [part("Trouser", "RoundedBox", (0, -0.4, 0), (0.22, 0.62, 0.22), c["trousers"]),
                    part("Shoe", "RoundedBox", (0, -0.86, 0.05), (0.26, 0.16, 0.36), c["shoes"])]
        else:
            limb = [shaped("Trouser", FIG_LEG, color=c["trousers"]),
                    shaped("Shoe", FIG_SHOE, (0, -0.95, 0), c["shoes"])]
        legs.append(obj("Leg" + s, pos=(x * 0.15, 0.95, 0), children=limb))
    children = [torso] + legs
    comps = [{"type": "Animator", "controller": controller},
             {"type": "Face", "eyes": [ref(p) for p in eye_paths(children)]}]
    return obj(name, comps=comps, children=children)


def sprout_leaves():
    leaf = shape_blob("SkinSproutLeaf", [(0, 0.16, 0, 0.1, 0.18, 0.04), (0, 0.3, 0, 0.06, 0.09, 0.035)], blend=0.05,
                      resolution=16)
    # Two big seed leaves spread left and right, three small ones between: a seedling for hair.
    spread = ((-math.pi / 2, 50, 1.0), (math.pi / 2, 50, 1.0), (0.0, 20, 0.6), (math.pi, 25, 0.6), (0.5, 8, 0.5))
    out = [shaped("Leaf%d" % k, leaf, (0.05 * math.sin(a), 0.42, 0.05 * math.cos(a)), "#6fd34a",
                  rot=(tilt * math.cos(a), 0, -tilt * math.sin(a)), scale=(size, size, size), shininess=0.35)
           for k, (a, tilt, size) in enumerate(spread)]
    out.append(shaped("Ruff", shape_lathe("SkinSproutRuff", [(0.12, 0), (0.26, 0.02), (0.3, 0.06), (0.2, 0.08),
                                                             (0.12, 0.06)], segments=12),
                      (0, -0.08, 0), "#8be05a"))
    return out


def astro_gear():
    helmet = shape_lathe("SkinAstroHelmet", sphere_profile(0.38, 0, 11)[1:], segments=22)
    tank = shape_lathe("SkinAstroTank", [(0, 0), (0.08, 0.01), (0.1, 0.06), (0.1, 0.36), (0.08, 0.41), (0, 0.42)],
                       segments=12)
    antenna = shape_tube("SkinAstroAntenna", [(0, 0, 0, 0.02), (0.02, 0.16, -0.02, 0.016), (0.06, 0.3, -0.06, 0.012)],
                         sides=5)
    head = [shaped("Helmet", helmet, (0, 0.22, 0), "#dff4ff70", shininess=1.0, shadows=False),
            part("Rim", "Cylinder", (0, -0.14, 0), (0.62, 0.05, 0.62), "#ff8c1a"),
            shaped("Antenna", antenna, (0.22, 0.46, -0.06), "#ff8c1a"),
            part("Beacon", "Sphere", (0.28, 0.76, -0.12), (0.08, 0.08, 0.08), "#ff4b3e", emissive="#ff4b3e")]
    body = [part("Pack", "RoundedBox", (0, 0.32, -0.26), (0.48, 0.5, 0.2), "#f4f6fb"),
            shaped("TankL", tank, (-0.13, 0.1, -0.4), "#ff8c1a", shininess=0.6),
            shaped("TankR", tank, (0.13, 0.1, -0.4), "#ff8c1a", shininess=0.6),
            part("Badge", "Cylinder", (0.12, 0.4, 0.2), (0.12, 0.02, 0.12), "#4d8dff", rot=(90, 0, 0))]
    return head, body


def robo_gear():
    antenna = shape_tube("SkinRoboAntenna", [(0, 0, 0, 0.025), (0, 0.14, 0, 0.02), (0.05, 0.24, 0, 0.018)], sides=6)
    head = [part("Visor", "RoundedBox", (0, 0.26, 0.22), (0.42, 0.16, 0.06), "#2b2440", shininess=0.9),
            shaped("Antenna", antenna, (0, 0.42, 0), "#30344a"),
            part("Light", "Sphere", (0.05, 0.67, 0), (0.1, 0.1, 0.1), "#7dff7a", emissive="#3fbf4f"),
            part("EarL", "Cylinder", (-0.27, 0.2, 0), (0.14, 0.04, 0.14), "#ffd23f", rot=(0, 0, 90)),
            part("EarR", "Cylinder", (0.27, 0.2, 0), (0.14, 0.04, 0.14), "#ffd23f", rot=(0, 0, 90))]
    body = [part("Screen", "RoundedBox", (0, 0.34, 0.2), (0.3, 0.22, 0.04), "#7dff7a", emissive="#2c8a2c"),
            part("Vent", "RoundedBox", (0, 0.36, -0.21), (0.36, 0.3, 0.04), "#30344a")]
    return head, body


SKIN_COLOURS = {
    "Sprout": {"skin": "#ffd5b0", "shirt": "#4cc36b", "trousers": "#3b5bdb", "shoes": "#ffffff", "accent": "#ffd23f"},
    "Astro": {"skin": "#f2c39b", "shirt": "#f4f6fb", "trousers": "#f4f6fb", "shoes": "#ff8c1a", "accent": "#ff8c1a"},
    "Robo": {"skin": "#9fb3c8", "shirt": "#4d8dff", "trousers": "#30344a", "shoes": "#ffd23f", "accent": "#ffd23f"},
}
SKIN_ORDER = ["Sprout", "Astro", "Robo"]


def skin_prefab(name):
    c = SKIN_COLOURS[name]
    if name == "Sprout":
        return figure("Skin" + name, c, "animation/Player.json", "leafy", sprout_leaves())
    if name == "Astro":
        head, body = astro_gear()
        return figure("Skin" + name, c, "animation/Player.json", "round", head, body)
    head, body = robo_gear()
    return figure("Skin" + name, c, "animation/Player.json", "boxy", head, body)


BOT_LOOKS = [
    {"skin": "#ffcfa8", "shirt": "#ff6fb5", "trousers": "#6b3fd6", "shoes": "#ffffff", "accent": "#ffd23f"},
    {"skin": "#c98d5e", "shirt": "#ffb347", "trousers": "#2f7d4f", "shoes": "#30344a", "accent": "#ff4b3e"},
    {"skin": "#f2c39b", "shirt": "#4db8ff", "trousers": "#30344a", "shoes": "#ff4b3e", "accent": "#ffffff"},
]


def bot_hat(k):
    """A hat per bot look, so bots read apart from the skins and from each other."""
    if k == 0:  # a bobble beanie
        return obj("Hat", pos=(0, 0.32, -0.02), children=[
            shaped("Beanie", shape_lathe("BotBeanie", [(0.29, 0), (0.3, 0.08), (0.25, 0.2), (0.12, 0.28), (0, 0.3)],
                                         segments=16), color="#ffd23f"),
            part("Bobble", "Sphere", (0, 0.32, 0), (0.12, 0.12, 0.12), "#ffffff")])
    if k == 1:  # a tall top hat with a band
        return obj("Hat", pos=(0, 0.4, 0), rot=(0, 0, 6), children=[
            shaped("TopHat", shape_lathe("BotTopHat", [(0, 0), (0.34, 0), (0.34, 0.03), (0.2, 0.04), (0.19, 0.34),
                                                      (0.2, 0.36), (0, 0.36)], segments=18, smooth=False), color="#30344a"),
            part("Band", "Cylinder", (0, 0.09, 0), (0.4, 0.03, 0.4), "#ff4b3e")])
    return obj("Hat", pos=(0, 0.34, 0), children=[  # a cap with its peak forward
        shaped("Cap", shape_lathe("BotCap", [(0.29, 0), (0.29, 0.06), (0.24, 0.16), (0.12, 0.22), (0, 0.23)], segments=16),
               color="#ff4b3e"),
        part("Peak", "Cylinder", (0, 0.02, 0.22), (0.34, 0.02, 0.26), "#ff4b3e")])


def bot_prefab(k):
    return figure("Bot%d" % k, BOT_LOOKS[k], "animation/Bot.json", "round", hat=bot_hat(k))


def cast_files():
    """Every unit's prefab and controller, the skins, the bots and the shapes they are made of."""
    files = {}
    for i, (name, _, _) in enumerate(UNITS):
        stem = file_stem(name)
        prefab, controller = unit_prefab(i)
        files["animation/Unit%s.json" % stem] = dump(controller)
        files["prefabs/Unit%s.json" % stem] = dump(prefab)
    files["animation/Player.json"] = dump(player_controller())
    files["animation/Bot.json"] = dump(bot_controller())
    for name in SKIN_ORDER:
        files["prefabs/Skin%s.json" % name] = dump(skin_prefab(name))
    for k in range(len(BOT_LOOKS)):
        files["prefabs/Bot%d.json" % k] = dump(bot_prefab(k))
    for name, desc in sorted(CAST_SHAPES.items()):
        files["shapes/%s.json" % name] = dump(desc)
    return files


def player_controller():
    """Turns the controller's parameters into motion: walk/run cycle by "Velocity", crouch, jump, fall,
    ladder climbing (IsClimbing, cycle by the signed climb speed) and the ledge climb ("Climb")."""
    v = {"speedBy": "Velocity", "weightBy": "Velocity"}
    walk = [
        dict({"part": "LegL", "kind": "swing", "axis": [1, 0, 0], "amplitude": 40, "frequency": 2.4}, **v),
        dict({"part": "LegR", "kind": "swing", "axis": [1, 0, 0], "amplitude": 40, "frequency": 2.4,
              "phase": 180}, **v),
        dict({"part": "Torso/ArmL", "kind": "swing", "axis": [1, 0, 0], "amplitude": 35, "frequency": 2.4,
              "phase": 180}, **v),
        dict({"part": "Torso/ArmR", "kind": "swing", "axis": [1, 0, 0], "amplitude": 35, "frequency": 2.4}, **v),
        dict({"part": "Torso", "kind": "bob", "axis": [0, 1, 0], "amplitude": 0.06, "frequency": 4.8,
              "phase": 90}, **v),
        {"part": "Torso", "kind": "squash", "axis": [0, 1, 0], "amplitude": 0.015, "frequency": 0.6},
    ]
    climb_speed = {"speedBy": "Velocity"}
    return {
        "parameters": {"Velocity": 0, "IsGrounded": True, "IsCrouching": False, "IsClimbing": False,
                       "Jumped": "trigger"},
        "defaultState": "Locomotion",
        "states": {
            "Locomotion": {"motions": walk},
            "Crouch": {"motions": [
                {"part": "", "kind": "squash", "axis": [0, 1, 0], "amplitude": -0.45},
                dict({"part": "", "kind": "swing", "axis": [0, 0, 1], "amplitude": 8, "frequency": 2.4}, **v),
                dict({"part": "LegL", "kind": "swing", "axis": [1, 0, 0], "amplitude": 25, "frequency": 2.4}, **v),
                dict({"part": "LegR", "kind": "swing", "axis": [1, 0, 0], "amplitude": 25, "frequency": 2.4,
                      "phase": 180}, **v),
            ]},
            "Jump": {"duration": 0.45, "next": "Fall", "fadeIn": 0.05, "motions": [
                {"part": "Torso/ArmL", "kind": "swing", "axis": [1, 0, 0], "amplitude": -150},
                {"part": "Torso/ArmR", "kind": "swing", "axis": [1, 0, 0], "amplitude": -150},
                {"part": "LegL", "kind": "swing", "axis": [1, 0, 0], "amplitude": -35},
                {"part": "LegR", "kind": "swing", "axis": [1, 0, 0], "amplitude": 15},
                {"part": "", "kind": "squash", "axis": [0, 1, 0], "amplitude": 0.1},
            ]},
            "Fall": {"fadeIn": 0.2, "motions": [
                {"part": "Torso/ArmL", "kind": "swing", "axis": [0, 0, 1], "amplitude": -70},
                {"part": "Torso/ArmR", "kind": "swing", "axis": [0, 0, 1], "amplitude": 70},
                {"part": "LegL", "kind": "swing", "axis": [1, 0, 0], "amplitude": 20, "frequency": 3},
                {"part": "LegR", "kind": "swing", "axis": [1, 0, 0], "amplitude": 20, "frequency": 3,
                 "phase": 180},
            ]},
            "Ladder": {"fadeIn": 0.1, "motions": [
                {"part": "Torso/ArmL", "kind": "swing", "axis": [1, 0, 0], "amplitude": -160},
                {"part": "Torso/ArmR", "kind": "swing", "axis": [1, 0, 0], "amplitude": -160},
                dict({"part": "Torso/ArmL", "kind": "climb", "axis": [0, 1, 0], "amplitude": 0.25,
                      "frequency": 1.6}, **climb_speed),
                dict({"part": "Torso/ArmR", "kind": "climb", "axis": [0, 1, 0], "amplitude": 0.25,
                      "frequency": 1.6, "phase": 180}, **climb_speed),
                dict({"part": "LegL", "kind": "climb", "axis": [0, 1, 0], "amplitude": 0.2, "frequency": 1.6,
                      "phase": 180}, **climb_speed),
                dict({"part": "LegR", "kind": "climb", "axis": [0, 1, 0], "amplitude": 0.2, "frequency": 1.6},
                     **climb_speed),
            ]},
            # The ledge pull-up (played by name): arms reach over the top, legs kick.
            "Climb": {"duration": 1.0, "next": "Locomotion", "fadeIn": 0.05, "motions": [
                {"part": "Torso/ArmL", "kind": "swing", "axis": [1, 0, 0], "amplitude": -165},
                {"part": "Torso/ArmR", "kind": "swing", "axis": [1, 0, 0], "amplitude": -165},
                {"part": "LegL", "kind": "swing", "axis": [1, 0, 0], "amplitude": 30, "frequency": 2},
                {"part": "LegR", "kind": "swing", "axis": [1, 0, 0], "amplitude": 30, "frequency": 2,
                 "phase": 180},
                {"part": "Torso", "kind": "swing", "axis": [1, 0, 0], "amplitude": 15},
            ]},
        },
        "transitions": [
            {"to": "Ladder", "when": {"IsClimbing": True}},
            {"from": "Ladder", "to": "Locomotion", "when": {"IsClimbing": False, "IsGrounded": True}},
            {"from": "Ladder", "to": "Fall", "when": {"IsClimbing": False}},
            {"to": "Jump", "when": {"Jumped": True}},
            {"from": "Locomotion", "to": "Crouch", "when": {"IsCrouching": True}},
            {"from": "Crouch", "to": "Locomotion", "when": {"IsCrouching": False}},
            {"from": "Locomotion", "to": "Fall", "when": {"IsGrounded": False}},
            {"from": "Fall", "to": "Locomotion", "when": {"IsGrounded": True}},
        ],
    }


def bot_controller():
    v = {"speedBy": "Velocity", "weightBy": "Velocity"}
    return {
        "parameters": {"Velocity": 0},
        "states": {"Walk": {"motions": [
            dict({"part": "LegL", "kind": "swing", "axis": [1, 0, 0], "amplitude": 35, "frequency": 2.2}, **v),
            dict({"part": "LegR", "kind": "swing", "axis": [1, 0, 0], "amplitude": 35, "frequency": 2.2,
                  "phase": 180}, **v),
            dict({"part": "Torso/ArmL", "kind": "swing", "axis": [1, 0, 0], "amplitude": 30, "frequency": 2.2,
                  "phase": 180}, **v),
            dict({"part": "Torso/ArmR", "kind": "swing", "axis": [1, 0, 0], "amplitude": 30, "frequency": 2.2},
                 **v),
            dict({"part": "Torso", "kind": "bob", "axis": [0, 1, 0], "amplitude": 0.05, "frequency": 4.4,
                  "phase": 90}, **v),
            {"part": "Torso/Head", "kind": "swing", "axis": [0, 1, 0], "amplitude": 20, "frequency": 0.3},
        ]}},
    }


# ---------------------------------------------------------------------------------------------------------
# Sounds: short synthesised blips, each with its own character.

SOUNDS = {
    "Buy": {"waveform": "square", "frequency": 523, "frequencyEnd": 1046, "duration": 0.22, "volume": 0.45,
            "attack": 0.005, "decay": 0.05, "sustain": 0.6, "release": 0.08},
    "Collect": {"waveform": "triangle", "frequency": 880, "frequencyEnd": 1760, "duration": 0.14,
                "volume": 0.55, "attack": 0.002, "decay": 0.03, "sustain": 0.7, "release": 0.06},
    "Steal": {"waveform": "saw", "frequency": 330, "frequencyEnd": 990, "duration": 0.3, "volume": 0.4,
              "attack": 0.01, "decay": 0.08, "sustain": 0.5, "release": 0.1},
    "Lock": {"waveform": "square", "frequency": 196, "frequencyEnd": 392, "duration": 0.45, "volume": 0.4,
             "attack": 0.01, "decay": 0.1, "sustain": 0.6, "release": 0.15},
    "LockedError": {"waveform": "square", "frequency": 220, "frequencyEnd": 110, "duration": 0.3,
                    "volume": 0.45, "attack": 0.005, "decay": 0.05, "sustain": 0.8, "release": 0.08},
    # Player feedback: a springy hop, a soft thud, a till's ring, a dull "nope".
    "Jump": {"waveform": "sine", "frequency": 300, "frequencyEnd": 720, "duration": 0.16, "volume": 0.4,
             "attack": 0.004, "decay": 0.04, "sustain": 0.6, "release": 0.06},
    "Land": {"waveform": "noise", "frequency": 180, "frequencyEnd": 90, "duration": 0.09, "volume": 0.3,
             "attack": 0.002, "decay": 0.03, "sustain": 0.4, "release": 0.04},
    "Sell": {"waveform": "triangle", "frequency": 1175, "frequencyEnd": 1568, "duration": 0.28, "volume": 0.5,
             "attack": 0.003, "decay": 0.06, "sustain": 0.5, "release": 0.12},
    "Pop": {"waveform": "sine", "frequency": 620, "frequencyEnd": 1240, "duration": 0.1, "volume": 0.45,
            "attack": 0.002, "decay": 0.03, "sustain": 0.5, "release": 0.05},
    "Refused": {"waveform": "square", "frequency": 150, "frequencyEnd": 130, "duration": 0.2, "volume": 0.35,
                "attack": 0.005, "decay": 0.04, "sustain": 0.7, "release": 0.06},
}

# ---------------------------------------------------------------------------------------------------------
# The world. y up, z forward; the player starts on the plaza facing the conveyor.

# Particle kinds (content/effects/<Name>.json). Each kind is one pool and one draw however many systems
# use it; "burst" is the count at the default quality (fewer at the lower levels, none at the lowest).
EFFECTS = {
    # Coins leave a collected unit, hop up and fly toward the camera's top-left corner, where the wallet is.
    "CoinBurst": {"capacity": 192, "burst": 12, "radius": 0.25, "direction": [0, 1, 0], "spread": 0.35,
                  "speed": 4.5, "speedJitter": 0.3, "lifetime": 1.3, "lifetimeJitter": 0.15, "gravity": 0.7,
                  "drag": 1.2, "attractTo": "Camera", "cameraOffset": [-1.3, 1.0, 2.4], "attract": 45,
                  "attractDelay": 0.3, "catchRadius": 0.6, "sizeStart": 0.26, "sizeEnd": 0.08,
                  "colorStart": "#ffd23f", "colorEnd": "#ffb020e0", "fadeIn": 0.05, "softness": 0.25},
    "BuySparkles": {"capacity": 96, "burst": 28, "radius": 0.5, "direction": [0, 1, 0], "spread": 1.0,
                    "speed": 2.4, "lifetime": 0.9, "gravity": -0.15, "drag": 1.6, "sizeStart": 0.2,
                    "sizeEnd": 0.0, "colorStart": "#ffe066", "colorEnd": "#ff9f1c00", "softness": 0.6,
                    "blend": "Additive"},
    # A ring of soft puffs where a unit lands on its place.
    "UnitLand": {"capacity": 96, "burst": 16, "radius": 0.35, "direction": [0, 0.2, 0], "spread": 1.0,
                 "speed": 1.8, "lifetime": 0.6, "gravity": 0.4, "drag": 2.5, "sizeStart": 0.35,
                 "sizeEnd": 0.65, "colorStart": "#ffffffb0", "colorEnd": "#ffffff00", "softness": 0.9},
    "LandDust": {"capacity": 64, "burst": 10, "radius": 0.25, "direction": [0, 0.3, 0], "spread": 1.0,
                 "speed": 1.5, "lifetime": 0.55, "gravity": 0.2, "drag": 3.0, "sizeStart": 0.3,
                 "sizeEnd": 0.7, "colorStart": "#e8dcc0a0", "colorEnd": "#e8dcc000", "softness": 0.9},
    "JumpPuff": {"capacity": 48, "burst": 8, "radius": 0.2, "direction": [0, -1, 0], "spread": 0.9,
                 "speed": 1.2, "lifetime": 0.4, "drag": 3.0, "sizeStart": 0.25, "sizeEnd": 0.5,
                 "colorStart": "#ffffffa0", "colorEnd": "#ffffff00", "softness": 0.9},
    # Over a barrier's grid: a rising glow as it locks, a settling one as it opens. Blended rather than added,
# so their colours read against a bright sky.
    "LockShimmer": {"capacity": 320, "burst": 64, "direction": [0, 1, 0], "spread": 0.3, "speed": 0.7,
                    "lifetime": 0.8, "lifetimeJitter": 0.3, "drag": 0.5, "sizeStart": 0.3, "sizeEnd": 0.0,
                    "colorStart": "#ff5c8a", "colorEnd": "#ffd0e000", "softness": 0.7},
    "UnlockShimmer": {"capacity": 256, "burst": 40, "direction": [0, -1, 0], "spread": 0.3, "speed": 0.5,
                      "lifetime": 0.7, "lifetimeJitter": 0.3, "gravity": 0.2, "sizeStart": 0.26,
                      "sizeEnd": 0.0, "colorStart": "#3fd6a0", "colorEnd": "#d8fff000", "softness": 0.7},
    # Behind a unit while it is carried off (its system streams; see unit_variant).
    "StealTrail": {"capacity": 96, "burst": 0, "radius": 0.3, "direction": [0, 1, 0], "spread": 1.0,
                   "speed": 0.3, "lifetime": 0.7, "drag": 2.0, "sizeStart": 0.24, "sizeEnd": 0.0,
                   "colorStart": "#ff4fd8", "colorEnd": "#8a5cff00", "softness": 0.6},
}


def particles(name, kind, pos=None, area=None, rate=None):
    c = {"type": "ParticleSystem", "kind": kind}
    if area is not None:
        c["area"] = r(area)
    if rate is not None:
        c["rate"] = rate
    return obj(name, pos=pos, comps=[c])


def effects():
    """One system of every kind, so every pool is made when the scene loads; game code bursts by kind."""
    return obj("Effects", children=[particles(k, k) for k in sorted(EFFECTS)])


LAYERS = {"3": "Ground", "8": "Player", "10": "Take", "11": "Interact", "13": "Upgrade"}
INTERACT, UPGRADE = 11, 13

PLAYER_START = (0, 0, -5)
CONVEYOR_Z = 6.0
BELT_TOP = 0.35
OUR_BASE = (0, 0, -17)
PLACE_SPACING = 2.4

GRASS, GRASS_DARK, PATH = "#7fd35b", "#6cc24a", "#f2dca0"


def places():
    out = []
    for k in range(10):
        row, col = divmod(k, 5)
        x = (col - 2) * PLACE_SPACING
        z = 2.0 if row == 0 else -2.0  # front row first: place 0 is the nearest to the plaza
        out.append(obj("Place_%d" % k, pos=(x, 0, z), children=[
            part("Pad", "Cylinder", (0, 0.03, 0), (1.5, 0.03, 1.5), "#ffffff" if row == 0 else "#fff4d6",
                 shininess=0.1, shadows=False)]))
    return out


def unit_labels(sell_panel=False, income_label=False):
    plate = [label("Name", "", 30, "#ffffff", ((0, 0.5), (1, 1), (0.5, 0.5), (0, 0), (0, 0))),
             label("Info", "", 26, "#ffffff", ((0, 0), (1, 0.5), (0.5, 0.5), (0, 0), (0, 0)))]
    if sell_panel:
        plate.append(obj("Sell", active=False, comps=[rect((0.5, 0), (0.5, 0), (0.5, 1), (0, -8), (200, 56)),
                                                        image("#ff6b4af0", 28, raycast=False)],
                         children=[label("SellPrice", "", 26, "#ffffff")]))
    out = [world_canvas("Canvas", 2.0, (360, 100), plate)]
    if income_label:
        out.append(world_canvas("CanvasIncome", 2.75, (300, 80),
                                [label("Sum", "Collect", 28, "#ffe66d")]))
    return out


BLOB_SHADOW_ALPHA = (0x78, 0x54, 0x30)  # darkest on the ground, faintest at the fade height


def blob_shadow(radius):
    """A soft disc under a character, shown only where there is no shadow map (BlobShadow): its children
    are the fade steps, darkest first."""
    if USE_SHAPES:
        discs = [shape_part("Fade%d" % k, "BlobShadow", (0, 0, 0), 1, "#141c28%02x" % a, shininess=0,
                            shadows=False) for k, a in enumerate(BLOB_SHADOW_ALPHA)]
    else:
        discs = [part("Fade%d" % k, "Cylinder", (0, 0, 0), (1, 0.005, 1), "#141c28%02x" % a, shininess=0,
                      shadows=False) for k, a in enumerate(BLOB_SHADOW_ALPHA)]
    for d in discs:
        d["active"] = False
    return obj("BlobShadow", scale=(radius * 2, 1, radius * 2), comps=[{"type": "BlobShadow"}], children=discs)


def unit_variant(i, kind):
    """One unit as a placed template ("idle"), a conveyor offer ("buy") or a stealable unit ("steal").
    All three share the unit's model prefab."""
    name = UNITS[i][0]
    model = {"prefab": "prefabs/Unit%s.json" % file_stem(name), "name": "Model"}
    if kind == "idle":
        return obj(name, layer=UPGRADE, comps=[
            {"type": "IdleObject", "unitNumber": i},
            trigger_box((1.4, 1.8, 1.4), (0, 0.9, 0)),
            {"type": "LandPop", "model": ref("Templates/%s/Model" % name),
             "sound": ref("Templates/%s/PopSound" % name)}],
            children=[model, sound("CollectSound", "Collect"), sound("PopSound", "Pop"), blob_shadow(0.6)]
            + unit_labels(sell_panel=True, income_label=True))
    if kind == "buy":
        return obj(name, layer=INTERACT, active=False, rot=(0, 180, 0), comps=[
            {"type": "BuyObject", "unitNumber": i},
            trigger_box((1.4, 1.8, 1.4), (0, 0.9, 0))],
            children=[model, sound("BuySound", "Buy"), blob_shadow(0.6)] + unit_labels())
    # Stealable: a capsule, so a locked barrier switches it off.
    return obj(name, layer=INTERACT, active=False, comps=[
        {"type": "StealObject", "unitNumber": i},
        {"type": "CapsuleCollider", "isTrigger": True, "radius": 0.6, "height": 1.8, "center": [0, 0.9, 0]}],
        children=[model, sound("StealSound", "Steal"), blob_shadow(0.6),
                  particles("Trail", "StealTrail", (0, 0.9, 0), rate=40)] + unit_labels())


def tree(name, pos, height=3.0, crown="#4cc36b", kind="round"):
    collider = {"type": "CapsuleCollider", "radius": 0.35, "height": height, "center": [0, height / 2, 0]}
    if USE_SHAPES:
        return obj(name, pos=pos, comps=[collider], children=tree_model(kind, height, crown))
    return obj(name, pos=pos, comps=[collider], children=[
        part("Trunk", "Cylinder", (0, height * 0.3, 0), (0.4, height * 0.3, 0.4), "#9a6a3e", shininess=0.1),
        part("Crown", "Sphere", (0, height * 0.72, 0), (1.9, 1.7, 1.9), crown, shininess=0.1),
        part("Crown2", "Sphere", (0.4, height * 0.92, 0.2), (1.1, 1.0, 1.1), crown, shininess=0.1)])


def flower(name, pos, color):
    if USE_SHAPES:
        return obj(name, pos=pos, children=flower_model("daisy", color))
    return obj(name, pos=pos, children=[
        part("Stem", "Cylinder", (0, 0.2, 0), (0.05, 0.2, 0.05), "#3c9a3c", shininess=0.1, shadows=False),
        part("Bloom", "Sphere", (0, 0.45, 0), (0.28, 0.14, 0.28), color, shininess=0.3)])


def ramp(name, foot, width, rise, angle, color, yaw=0):
    """A slab whose top surface rises `rise` metres from `foot` (its low edge, on the ground) along +z
    (turned by yaw), at `angle` degrees."""
    a = math.radians(angle)
    length = rise / math.sin(a)
    thick = 0.4
    # The top surface's midpoint, then half the thickness down along the slab's normal.
    mid_run, mid_rise = length / 2 * math.cos(a), rise / 2
    nx_run, nx_rise = -math.sin(a), math.cos(a)  # slab normal in (run, up)
    run = mid_run - nx_run * thick / 2
    up = mid_rise - nx_rise * thick / 2
    yr = math.radians(yaw)
    cx = foot[0] + math.sin(yr) * run
    cz = foot[2] + math.cos(yr) * run
    return solid(name, (cx, foot[1] + up, cz), (width, thick, length + 0.02), color, rot=(-angle, yaw, 0))


def ladder(name, base, height, yaw, color="#ff9f1c"):
    """A ladder's trigger volume in front of a face; forward (yaw) points from the climber to the face."""
    rails, rungs = [], []
    for s, x in (("L", -0.4), ("R", 0.4)):
        rails.append(part("Rail" + s, "Box", (x, (height + 0.9) / 2, 0.3), (0.08, height + 0.9, 0.08), color))
    n = int(height / 0.4)
    for k in range(n):
        rungs.append(part("Rung%d" % k, "Cylinder", (0, 0.3 + k * 0.4, 0.3), (0.06, 0.4, 0.06), "#ffd23f",
                          rot=(0, 0, 90), shadows=False))
    # The volume reaches a metre over the top: the climb ends in the air above the platform, and the push
    # that goes on carries the player well onto it, clear of the volume.
    top = height + 1.0
    return obj(name, pos=base, rot=(0, yaw, 0), comps=[
        trigger_box((1.2, top, 1.0), (0, top / 2, 0)), {"type": "Ladder"}],
        children=rails + rungs)


def course():
    """The playground north of the conveyor: every move the character has."""
    c = []
    # A 30-degree ramp up to a deck 2 m high; the deck's far and side edges are open to walk off.
    c.append(ramp("Ramp30", (-14, 0, 14), 3.0, 2.0, 30, "#ffb347"))
    c.append(solid("SunDeck", (-14, 1.0, 20.0), (7, 2, 5), "#ffd77a"))
    c.append(part("DeckStripe", "Box", (-14, 2.01, 20.0), (6.4, 0.02, 4.4), "#fff0c2", shadows=False))
    # Too steep to walk: a 50-degree slope up to a block too high for any ledge to be caught from it.
    c.append(ramp("Steep50", (-24, 0, 15.5), 3.0, 4.5, 50, "#ff6b6b"))
    c.append(solid("SteepTop", (-24, 2.25, 20.35), (3.4, 4.5, 2.2), "#ff8f8f"))
    # Ledges: a 2.5 m wall a jump reaches, a 3.6 m one that needs the air jump.
    c.append(solid("LowLedge", (-4, 1.25, 18.5), (3, 2.5, 3), "#4db8ff"))
    c.append(solid("HighLedge", (2, 1.8, 18.5), (3, 3.6, 3), "#6b7bff"))
    # The tower: a ladder up its south face to the platform, 4 m up.
    c.append(solid("Tower", (10, 2.0, 20), (4, 4, 4), "#b48cff"))
    c.append(part("TowerFlag", "Cylinder", (11.5, 5.0, 21.5), (0.08, 1.0, 0.08), "#30344a"))
    c.append(part("Flag", "Box", (12.0, 5.6, 21.5), (0.9, 0.5, 0.04), "#ff4b3e", shininess=0.2))
    c.append(ladder("TowerLadder", (10, 0, 17.5), 4.0, 0))
    # A second ladder up the west side of the high ledge.
    c.append(ladder("LedgeLadder", (-0.1, 0, 18.5), 3.6, 90, color="#4cc36b"))
    # A low passage: side walls, and a roof at 1.4 m that only a crouch gets under, into a walled garden.
    gx, gz = 20.0, 24.0
    c.append(solid("TunnelWallW", (gx - 1.6, 1.5, gz - 5), (1.0, 3.0, 4.0), "#f4a3c4"))
    c.append(solid("TunnelWallE", (gx + 1.6, 1.5, gz - 5), (1.0, 3.0, 4.0), "#f4a3c4"))
    c.append(solid("TunnelRoof", (gx, 2.2, gz - 5), (4.2, 1.6, 4.0), "#ff6fb5"))
    for k, (cx, cz, sx, sz) in enumerate(((gx - 5.1, gz, 1, 10), (gx + 5.1, gz, 1, 10), (gx, gz + 4.6, 11.2, 1),
                                          (gx - 3.35, gz - 3.1, 4.5, 1), (gx + 3.35, gz - 3.1, 4.5, 1))):
        c.append(solid("GardenWall%d" % k, (cx, 2.75, cz), (sx, 5.5, sz), "#ffd1e3"))
    c.append(obj("GardenStatue", pos=(gx, 0, gz + 1), children=[
        part("Plinth", "Cylinder", (0, 0.4, 0), (1.4, 0.4, 1.4), "#ffffff"),
        part("Star", "Sphere", (0, 1.5, 0), (0.9, 0.9, 0.9), "#ffd23f", shininess=0.9, emissive="#403000")],
        comps=[{"type": "BoxCollider", "size": [1.4, 2.2, 1.4], "center": [0, 1.1, 0]}]))
    for k, (x, z, col) in enumerate(((-3, 2, "#ff6b9a"), (3, 2.5, "#ffd23f"), (-2.5, -1, "#4db8ff"),
                                     (2.8, -0.5, "#ffffff"), (0, 3.2, "#b48cff"))):
        c.append(flower("GardenFlower%d" % k, (gx + x, 0, gz + z), col))
    # Stepping stones: a row of blocks with gaps to jump.
    for k in range(4):
        c.append(solid("Stone%d" % k, (-8 + k * 0.0, 0.3 + 0.3 * k, 26 + k * 2.2), (1.6, 0.6 + 0.6 * k, 1.6),
                       ["#ffb347", "#ff6b6b", "#4db8ff", "#4cc36b"][k]))
    return obj("Playground", children=c)


def shimmers(center, half):
    """The barrier's lock and unlock glows, over its grid's field."""
    return [particles("LockShimmer", "LockShimmer", center, half),
            particles("UnlockShimmer", "UnlockShimmer", center, half)]


# The sign board stands on the awning's ridge, the base's name (a label facing the camera) just before it.
AWNING_HIGH = 2.9
BOARD_Y, BOARD_Z = AWNING_HIGH + 0.7, 0.2

# Each base's look: the awning's two stripe colours, the posts and trim, the sign board and its emblem.
BASE_THEMES = {
    "OurBase": {"stripe": ("#4db8ff", "#ffffff"), "post": "#ffd23f", "trim": "#2f7fd6", "board": "#2f7fd6",
                "emblem": "star", "emblem_color": "#ffe66d"},
    "MintBase": {"stripe": ("#3fc79a", "#f2fff8"), "post": "#ffffff", "trim": "#2a9a78", "board": "#2a9a78",
                 "emblem": "leaf", "emblem_color": "#bff5a8"},
    "BerryBase": {"stripe": ("#ff5fa2", "#fff0f6"), "post": "#7a2a5a", "trim": "#d63a7c", "board": "#b0285f",
                  "emblem": "berry", "emblem_color": "#ff3b5c"},
    "SkyBase": {"stripe": ("#6f9dff", "#ffffff"), "post": "#ffffff", "trim": "#4a6fd6", "board": "#4a6fd6",
                "emblem": "cloud", "emblem_color": "#ffffff"},
}


def emblem(kind, color):
    """The picture on a base's sign board, in the board's plane (x-y, facing +z), about 0.9 m across."""
    if kind == "star":
        return [part("Star", "Sphere", (0, 0, 0.06), (0.7, 0.7, 0.16), color, emissive="#403000", shadows=False)] + [
            part("Ray%d" % k, "Cone", (0.42 * math.sin(math.radians(72 * k)), 0.42 * math.cos(math.radians(72 * k)),
                                      0.06), (0.3, 0.36, 0.1), color, rot=(0, 0, -72 * k), shadows=False)
            for k in range(5)]
    if kind == "leaf":
        return [part("Leaf", "Sphere", (0, 0, 0.06), (0.5, 0.9, 0.12), color, rot=(0, 0, -35), shadows=False),
                part("Vein", "Box", (0, 0, 0.12), (0.05, 0.8, 0.02), "#2a9a78", rot=(0, 0, -35), shadows=False)]
    if kind == "berry":
        return [part("Berry%d" % k, "Sphere", (x, y, 0.06), (0.42, 0.42, 0.2), color, shininess=0.6, shadows=False)
                for k, (x, y) in enumerate(((-0.2, -0.1), (0.2, -0.1), (0, 0.2)))] + [
            part("Stalk", "Sphere", (0.05, 0.48, 0.08), (0.3, 0.12, 0.08), "#4cc36b", shadows=False)]
    return [part("Puff%d" % k, "Sphere", (x, y, 0.06), (d, d * 0.85, 0.18), color, shadows=False)
            for k, (x, y, d) in enumerate(((-0.28, -0.08, 0.42), (0.0, 0.06, 0.56), (0.3, -0.06, 0.44)))]


def base_look(theme, half_width, back, front, fence_height):
    """What makes a base its own, without a collider: a striped awning over the strip along the back
    fence (clear of the places and spots), a sign board above it with the base's emblem, posts with
    finials at the front corners, and caps along the fence tops. Everything stands on or over the
    fences, never where anyone walks."""
    out, roof = [], []
    a, b = theme["stripe"]
    depth, high, low = 2.0, AWNING_HIGH, 2.3
    slope = math.degrees(math.atan2(high - low, depth))
    stripes = 8
    width = half_width * 2 + 0.4
    for k in range(stripes):
        x = -width / 2 + (k + 0.5) * width / stripes
        roof.append(part("Awning%d" % k, "Box", (x, (high + low) / 2, back + depth / 2),
                        (width / stripes + 0.01, 0.06, depth / math.cos(math.radians(slope))), a if k % 2 == 0 else b,
                        rot=(slope, 0, 0), shininess=0.2))
    roof.append(part("Valance", "Box", (0, low - 0.12, back + depth + 0.02), (width, 0.22, 0.06), theme["trim"],
                    shininess=0.2, shadows=False))
    for k, x in enumerate((-half_width, 0.0, half_width)):
        out.append(part("AwningPost%d" % k, "Cylinder", (x, (high + fence_height) / 2, back),
                        (0.16, (high - fence_height) / 2, 0.16), theme["post"], shadows=False))
    # The sign board stands on the awning's ridge; the name floats above it.
    roof.append(obj("SignBoard", pos=(0, BOARD_Y, back + BOARD_Z), children=[
        part("Board", "RoundedBox", (0, 0, 0), (5.6, 1.1, 0.16), theme["board"], shininess=0.3),
        part("Frame", "RoundedBox", (0, 0, -0.02), (5.8, 1.26, 0.1), theme["post"], shininess=0.3, shadows=False),
        obj("Emblem", pos=(-2.3, 0, 0.08), children=emblem(theme["emblem"], theme["emblem_color"])),
        obj("Emblem2", pos=(2.3, 0, 0.08), children=emblem(theme["emblem"], theme["emblem_color"]))]))
    # The camera following the player through the yard passes under and behind the roof: the roof and board
    # step aside while they stand between it and the player.
    roof_low, roof_high = low - 0.3, BOARD_Y + 0.8
    out.append(obj("Roof", comps=[{"type": "CameraCutaway",
                                   "center": r((0, (roof_low + roof_high) / 2, back + depth / 2)),
                                   "size": r((width + 0.2, roof_high - roof_low, depth + 0.8))}],
                   children=roof))
    # Front corner posts on the fence ends, with a ball on top.
    for s, x in (("W", -half_width), ("E", half_width)):
        out.append(part("CornerPost" + s, "Cylinder", (x, 1.0, front), (0.26, 1.0, 0.26), theme["post"]))
        out.append(part("CornerBall" + s, "Sphere", (x, 2.15, front), (0.42, 0.42, 0.42), a, shininess=0.6))
    # Caps along the side fences' tops.
    for s, x in (("W", -half_width), ("E", half_width)):
        out.append(part("Cap" + s, "RoundedBox", (x, fence_height + 0.04, (back + front) / 2),
                        (0.5, 0.1, front - back + 0.5), theme["trim"], shininess=0.2, shadows=False))
    out.append(part("CapBack", "RoundedBox", (0, fence_height + 0.04, back), (width + 0.1, 0.1, 0.5), theme["trim"],
                    shininess=0.2, shadows=False))
    return obj("Look", children=out)


def enemy_base(name, center, yaw, color, spot_units):
    """Another base: a fenced yard whose barrier locks by itself; three stall spots at its front edge,
    reachable from outside over the counters while the barrier is open."""
    spots = []
    for s, units in enumerate(spot_units):
        x = (s - 1) * 3.0
        spots.append(obj("Spot%d" % s, pos=(x, 0, 3.2), comps=[{"type": "SpawnStealObject"}],
                         children=[part("Pad", "Cylinder", (0, 0.03, 0), (1.3, 0.03, 1.3), "#ffffff",
                                        shadows=False)] + [unit_variant(u, "steal") for u in units]))
    grid = []
    for k in range(7):
        grid.append(part("Bar%d" % k, "Box", (-4.5 + k * 1.5, 1.2, 3.7), (0.12, 2.4, 0.12), "#ff3b6b",
                         emissive="#a01838", shadows=False))
    grid.append(part("BeamTop", "Box", (0, 2.35, 3.7), (9.2, 0.12, 0.12), "#ff3b6b", emissive="#a01838",
                     shadows=False))
    grid.append(part("BeamMid", "Box", (0, 1.2, 3.7), (9.2, 0.1, 0.1), "#ff3b6b", emissive="#a01838",
                     shadows=False))
    grid.append(part("Field", "Box", (0, 1.2, 3.7), (9.2, 2.4, 0.04), "#ff6b8f50", shadows=False))
    grid_obj = obj("Grid", children=grid)
    fences = [solid("FenceBack", (0, 0.6, -4.2), (10.4, 1.2, 0.4), color),
              solid("FenceW", (-5.0, 0.6, 0), (0.4, 1.2, 8.4), color),
              solid("FenceE", (5.0, 0.6, 0), (0.4, 1.2, 8.4), color)]
    counters = [solid("Counter%d" % s, ((s - 1) * 3.0, 0.3, 4.1), (1.8, 0.6, 0.3), "#fff4d6")
                for s in range(3)]
    barrier = obj("Barrier", comps=[
        trigger_box((9.6, 3.0, 7.4), (0, 1.5, 0)),
        {"type": "Barrier", "random": True, "grid": [ref(name + "/Barrier/Grid")]}],
        children=[grid_obj, obj("DepartPoint", pos=(0, 0.05, 7.5)), sound("Block", "Lock")] + spots
        + shimmers((0, 1.2, 3.7), (4.6, 1.2, 0.05)))
    pad = part("Yard", "Box", (0, 0.02, 0), (10, 0.04, 8), color, shininess=0.1, shadows=False)
    theme = BASE_THEMES[name]
    sign = world_canvas("Sign", 4.3, (420, 80), [label("Title", name.replace("Base", " Base"), 40, "#ffffff")],
                        cap=0.08, hide_nearer=4)
    sign["transform"]["position"] = r((0, BOARD_Y, -4.2 + BOARD_Z + 0.3))
    look = base_look(theme, half_width=5.0, back=-4.2, front=3.9, fence_height=1.2)
    return obj(name, pos=center, rot=(0, yaw, 0), children=[pad, barrier, sign, look] + fences + counters)


def our_base():
    grid = [part("Post%d" % k, "Cylinder", (-6.6 + k * 2.2, 1.1, 3.9), (0.14, 1.1, 0.14), "#4db8ff",
                 emissive="#1a4a8a", shadows=False) for k in range(7)]
    grid += [part("Beam", "Box", (0, 2.2, 3.9), (13.4, 0.1, 0.1), "#4db8ff", emissive="#1a4a8a", shadows=False),
             part("Field", "Box", (0, 1.1, 3.9), (13.4, 2.2, 0.04), "#7fc8ff50", shadows=False)]
    barrier = obj("Barrier", pos=(0, 0, 0), comps=[
        trigger_box((14.0, 3.0, 1.2), (0, 1.5, 3.9)),
        {"type": "Barrier", "random": False, "grid": [ref("OurBase/Barrier/Grid")]}],
        children=[obj("Grid", children=grid), sound("Block", "Lock"), sound("ErrorBlock", "LockedError")]
        + shimmers((0, 1.1, 3.9), (6.7, 1.1, 0.05)))
    fences = [solid("FenceBack", (0, 0.5, -4.6), (15.2, 1.0, 0.4), "#ffffff"),
              solid("FenceW", (-7.4, 0.5, 0), (0.4, 1.0, 9.6), "#ffffff"),
              solid("FenceE", (7.4, 0.5, 0), (0.4, 1.0, 9.6), "#ffffff")]
    sign = world_canvas("Sign", 4.5, (460, 90), [label("Title", "Your Base", 48, "#ffe66d")], cap=0.08,
                        hide_nearer=4)
    sign["transform"]["position"] = r((0, BOARD_Y, -4.6 + BOARD_Z + 0.3))
    look = base_look(BASE_THEMES["OurBase"], half_width=7.4, back=-4.6, front=3.9, fence_height=1.0)
    return obj("OurBase", pos=OUR_BASE, comps=[{"type": "Base"}, trigger_box((14.6, 3.0, 9.0), (0, 1.5, 0))],
               children=[part("Floor", "Box", (0, 0.02, 0), (14.8, 0.04, 9.2), "#9ee6ff", shininess=0.1,
                              shadows=False),
                         obj("Places", children=places()), barrier, sign, look] + fences)


def conveyor():
    offers = [i for i in range(1, len(UNITS))]
    order = offers[:7] + [STARTER] + offers[7:]  # child 7 is the starter
    carriage = obj("Conveyor", pos=(-20, BELT_TOP, CONVEYOR_Z),
                   comps=[{"type": "Conveyor", "xStart": -20, "xEnd": 20}],
                   children=[unit_variant(i, "buy") for i in order])
    rollers = [part("Roller%d" % k, "Cylinder", (-22 + k * 4, 0.18, CONVEYOR_Z), (0.3, 0.85, 0.3), "#9aa3b5",
                    rot=(90, 0, 0), shadows=False) for k in range(12)]
    belt = obj("Belt", children=[
        solid("Bed", (0, BELT_TOP / 2, CONVEYOR_Z), (46, BELT_TOP, 1.6), "#30344a"),
        part("Stripe", "Box", (0, BELT_TOP + 0.005, CONVEYOR_Z), (46, 0.01, 1.2), "#50566e", shadows=False),
        solid("RailBack", (0, 0.55, CONVEYOR_Z + 0.9), (46, 0.4, 0.2), "#ffd23f"),
        part("EndW", "RoundedBox", (-23.4, 0.9, CONVEYOR_Z), (0.8, 1.8, 2.0), "#ff6b6b"),
        part("EndE", "RoundedBox", (23.4, 0.9, CONVEYOR_Z), (0.8, 1.8, 2.0), "#ff6b6b"),
        world_canvas("ShopSign", 3.4, (520, 90), [label("Title", "Zorbling Shop", 52, "#ffffff")], cap=0.08,
                     hide_nearer=4),
    ] + rollers)
    return [belt, carriage]


def bots(names_path):
    groups = [
        # The plaza between the conveyor and the base.
        [(-14, -9), (-6, -11), (6, -10), (14, -8), (12, 0), (0, 2), (-12, 1), (-4, -3), (5, -4)],
        # The meadow west of the plaza.
        [(-40, 4), (-34, 14), (-20, 36), (-34, 30), (-42, 20)],
        # The meadow in the east.
        [(36, 8), (40, 20), (32, 34), (24, 40), (42, 30)],
    ]
    points, bots_list = [], []
    for g, pts in enumerate(groups):
        for k, (x, z) in enumerate(pts):
            points.append(obj("Way%d_%d" % (g, k), pos=(x, 0, z)))
    for b in range(6):
        g = b % 3
        look = b % len(BOT_LOOKS)
        start = groups[g][(b * 2) % len(groups[g])]
        bots_list.append({
            "prefab": "prefabs/Bot%d.json" % look, "name": "Bot%d" % b,
            "transform": {"position": r((start[0], 0, start[1]))},
            "components": [{"type": "Bots", "points": [ref("Bots/WayPoints/Way%d_%d" % (g, k))
                                                        for k in range(len(groups[g]))]}],
            "children": [blob_shadow(0.5), world_canvas("NamePlate", 2.35, (320, 64),
                                      [obj("Label", comps=[rect(*FILL), text("", 30, "#ffffff"),
                                                           {"type": "BotsNames", "asset": names_path}])])],
        })
    return obj("Bots", children=[obj("WayPoints", children=points)] + bots_list)


# ---------------------------------------------------------------------------------------------------------
# The ground's look: one grid shape over the ground box, grass in gentle noise with sandy paths, and the
# shade of everything standing on it baked into its vertex colours. The box keeps the collider.

GROUND_SIZE = 110.0
GROUND_CELLS = 88
# Walkways (centre x, z, size x, z): the plaza, the conveyor's front, out to the two side bases, up to the
# playground; and the oval patches of darker grass.
PATHS = ((0, -5, 12, 12), (0, 2.5, 50, 3), (-17, -4, 20, 3), (17, -4, 20, 3), (0, 11, 4, 8))
PATCHES = ((-30, 30, 10, 7), (30, 26, 12, 8), (-38, -26, 9, 6), (38, -24, 9, 7), (14, -28, 8, 5),
           (-14, -30, 8, 5))


def _hash2(ix, iz, seed):
    h = (ix * 374761393 + iz * 668265263 + seed * 982451653) & 0xffffffff
    h = ((h ^ (h >> 13)) * 1274126177) & 0xffffffff
    return ((h ^ (h >> 16)) & 0xffff) / 65535.0


def value_noise(x, z, seed=0):
    ix, iz = math.floor(x), math.floor(z)
    fx, fz = x - ix, z - iz
    ux, uz = fx * fx * (3 - 2 * fx), fz * fz * (3 - 2 * fz)
    a, b = _hash2(ix, iz, seed), _hash2(ix + 1, iz, seed)
    c, d = _hash2(ix, iz + 1, seed), _hash2(ix + 1, iz + 1, seed)
    return (a + (b - a) * ux) + ((c + (d - c) * ux) - (a + (b - a) * ux)) * uz


def smoothstep(e0, e1, x):
    t = min(max((x - e0) / (e1 - e0), 0.0), 1.0)
    return t * t * (3 - 2 * t)


def hex_rgb(c):
    c = c.lstrip("#")
    return [int(c[k:k + 2], 16) / 255.0 for k in (0, 2, 4)]


def mix3(a, b, t):
    return [a[k] + (b[k] - a[k]) * t for k in range(3)]


def rect_distance(x, z, cx, cz, sx, sz):
    """Distance from (x, z) to an axis-aligned rectangle; negative inside (how far in from its edge)."""
    dx, dz = abs(x - cx) - sx / 2, abs(z - cz) - sz / 2
    outside = math.hypot(max(dx, 0), max(dz, 0))
    return outside if outside > 0 else max(dx, dz)


def _rotation(euler):
    """R = Ry * Rx * Rz, as the engine turns Euler angles, as rows."""
    x, y, z = (math.radians(a) for a in euler)
    cx, sx, cy, sy, cz, sz = math.cos(x), math.sin(x), math.cos(y), math.sin(y), math.cos(z), math.sin(z)
    ry = ((cy, 0, sy), (0, 1, 0), (-sy, 0, cy))
    rx = ((1, 0, 0), (0, cx, -sx), (0, sx, cx))
    rz = ((cz, -sz, 0), (sz, cz, 0), (0, 0, 1))

    def mul(a, b):
        return tuple(tuple(sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)) for i in range(3))
    return mul(mul(ry, rx), rz)


def _apply(m, v):
    return tuple(sum(m[i][k] * v[k] for k in range(3)) for i in range(3))


def occluders(objects):
    """Boxes that shade the ground at their feet, in world space: (corners in x-z as a polygon's bounding
    oriented rectangle (cx, cz, half x, half z, yaw), bottom, top). Every solid part and collider counts;
    flat decals and things up in the air do not."""
    out = []

    def walk(o, m, t, sc):
        tr = o.get("transform", {})
        lp = tr.get("position", [0, 0, 0])
        lr = tr.get("rotation", [0, 0, 0])
        ls = tr.get("scale", [1, 1, 1])
        if not isinstance(ls, list):
            ls = [ls, ls, ls]
        p = _apply(m, [lp[k] * sc[k] for k in range(3)])
        pos = tuple(t[k] + p[k] for k in range(3))
        rot = _rotation(lr)

        def mul(a, b):
            return tuple(tuple(sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)) for i in range(3))
        wm = mul(m, rot)
        ws = [sc[k] * ls[k] for k in range(3)]  # good enough: no shears in the scene
        comps = o.get("components", [])
        if any(c.get("type") == "Rigidbody" for c in comps):
            return  # the player: it moves
        for c in comps:
            kind = c.get("type")
            if c.get("isTrigger"):
                continue
            if kind == "BoxCollider" or (kind == "MeshRenderer" and c.get("castShadows", True)
                                         and c.get("mesh") in ("Box", "RoundedBox", "Cylinder")):
                size = c.get("size", [1, 1, 1]) if kind == "BoxCollider" else [1, 1, 1]
                if kind == "MeshRenderer" and c.get("mesh") == "Cylinder":
                    size = [1, 2, 1]
                centre = c.get("center", [0, 0, 0]) if kind == "BoxCollider" else [0, 0, 0]
                corners = []
                for dx in (-0.5, 0.5):
                    for dy in (-0.5, 0.5):
                        for dz in (-0.5, 0.5):
                            local = [(centre[k] + (dx, dy, dz)[k] * size[k]) * ws[k] for k in range(3)]
                            w = _apply(wm, local)
                            corners.append((pos[0] + w[0], pos[1] + w[1], pos[2] + w[2]))
                bottom = min(q[1] for q in corners)
                top = max(q[1] for q in corners)
                if top - bottom < 0.15 or bottom > 2.5 or top < 0.05:
                    continue
                cx = sum(q[0] for q in corners) / 8
                cz = sum(q[2] for q in corners) / 8
                if abs(wm[1][1]) > 0.999:
                    # Turned about y only: its footprint is the turned rectangle.
                    yaw = math.atan2(wm[0][2], wm[0][0])
                    out.append((cx, cz, abs(size[0] * ws[0]), abs(size[2] * ws[2]), bottom, top, yaw))
                else:
                    xs, zs = [q[0] for q in corners], [q[2] for q in corners]
                    out.append((cx, cz, max(xs) - min(xs), max(zs) - min(zs), bottom, top, 0.0))
            elif kind == "CapsuleCollider":
                rad = c.get("radius", 0.5)
                out.append((pos[0], pos[2], rad * 2, rad * 2, 0, c.get("height", 2), 0.0))
        for ch in o.get("children", []):
            if "prefab" in ch:
                continue
            walk(ch, wm, pos, ws)

    ident = ((1, 0, 0), (0, 1, 0), (0, 0, 1))
    for o in objects:
        walk(o, ident, (0, 0, 0), [1, 1, 1])
    return out


def ground_shape(objects, extra_feet=()):
    """The ground grid: colours per vertex, row by row along x, rows from -z. extra_feet: (x, z, radius)
    of props whose feet darken the grass a little."""
    n = GROUND_CELLS
    half = GROUND_SIZE / 2
    step = GROUND_SIZE / n
    grass_lo, grass_hi = hex_rgb("#5fbf45"), hex_rgb("#9ae26a")
    patch = hex_rgb("#4fae3c")
    sand_lo, sand_hi = hex_rgb("#e8c98a"), hex_rgb("#f7e2b0")
    edge = hex_rgb("#c9b47a")
    occ = [o for o in occluders(objects) if o[2] < 60 or o[3] < 60]  # the ground box itself is no occluder
    colours = []
    for iz in range(n + 1):
        z = -half + iz * step
        for ix in range(n + 1):
            x = -half + ix * step
            g = value_noise(x * 0.11, z * 0.11, 1) * 0.65 + value_noise(x * 0.33, z * 0.33, 2) * 0.35
            col = mix3(grass_lo, grass_hi, min(1.0, max(0.0, 0.5 + 1.1 * (g - 0.5))))
            for (cx, cz, sx, sz) in PATCHES:
                d = math.hypot((x - cx) / (sx / 2), (z - cz) / (sz / 2))
                col = mix3(col, patch, 0.7 * (1 - smoothstep(0.7, 1.15, d)))
            # Sand: the nearest path, with a soft, slightly wobbly edge.
            wobble = (value_noise(x * 0.5, z * 0.5, 3) - 0.5) * 0.9
            d = min(rect_distance(x, z, *p) for p in PATHS) + wobble
            sand = 1 - smoothstep(-0.6, 0.7, d)
            if sand > 0:
                s_col = mix3(sand_lo, sand_hi, value_noise(x * 0.7, z * 0.7, 4))
                rim = smoothstep(-1.2, 0.0, d) * (1 - smoothstep(0.0, 0.9, d))
                s_col = mix3(s_col, edge, 0.35 * rim)
                col = mix3(col, s_col, sand)
            # Ambient occlusion: each box darkens the ground toward its foot, more for taller ones.
            ao = 1.0
            for (cx, cz, sx, sz, bottom, top, yaw) in occ:
                if yaw:
                    # Into the box's own frame: R = Ry turns local (lx, lz) to (c lx + s lz, -s lx + c lz).
                    c_, s_ = math.cos(yaw), math.sin(yaw)
                    lx = c_ * (x - cx) - s_ * (z - cz)
                    lz = s_ * (x - cx) + c_ * (z - cz)
                    dd = rect_distance(lx, lz, 0, 0, sx, sz)
                else:
                    dd = rect_distance(x, z, cx, cz, sx, sz)
                reach = 0.35 + 0.2 * min(top, 4.0)
                if dd > reach * 3:
                    continue
                lift = 1 - smoothstep(0.0, 1.2, bottom)  # a floating slab shades less
                strength = 0.36 * lift * min(1.0, (top - bottom) / 1.5 + 0.3)
                ao *= 1 - strength * math.exp(-max(dd, 0.0) / reach)
            for (fx, fz, rad) in extra_feet:
                dd = math.hypot(x - fx, z - fz) - rad
                if dd < rad * 3:
                    ao *= 1 - 0.25 * math.exp(-max(dd, 0.0) / max(rad, 0.3))
            ao = max(ao, 0.42)
            colours.append("%02x%02x%02x" % tuple(int(round(min(max(c * ao, 0.0), 1.0) * 255)) for c in col))
    return {"kind": "grid", "size": [GROUND_SIZE, GROUND_SIZE], "cells": [n, n], "colors": colours}


# ---------------------------------------------------------------------------------------------------------
# Props: shapes (content/shapes/) shared by every copy, placed with a fixed seed. None but the old trees
# has a collider, and none stands where anyone walks: the play stays as it was.

# Whether the world is dressed in shapes (the primitive look stays as the fallback).
USE_SHAPES = True

WORLD_SHAPES = {}


def shape(name, desc):
    WORLD_SHAPES[name] = desc
    return name


def shape_part(name, shape_name, pos, scale, color, rot=None, shininess=0.2, emissive=None, shadows=True):
    c = {"type": "MeshRenderer", "shape": shape_name, "material": mat(color, shininess, emissive)}
    if not shadows:
        c["castShadows"] = False
    return obj(name, pos=pos, rot=rot, scale=scale, comps=[c])


def define_world_shapes():
    shape("TreeTrunk", {"kind": "lathe", "profile": [[0.34, 0], [0.24, 0.25], [0.18, 1.0], [0.14, 1.7], [0, 1.75]],
                        "segments": 10, "smooth": True, "colors": ["#7a4f2c", "#9a6a3e", "#a87646", "#b08050",
                                                                   "#b08050"]})
    shape("CrownRound", {"kind": "blob", "parts": [[0, 0, 0, 1.0, 0.85, 1.0], [0.55, 0.3, 0.2, 0.65, 0.6, 0.65],
                                                   [-0.5, 0.2, -0.25, 0.7, 0.6, 0.7], [0.05, 0.7, -0.1, 0.6, 0.5, 0.6],
                                                   [-0.1, -0.25, 0.5, 0.6, 0.5, 0.6]],
                         "blend": 0.35, "resolution": 18,
                         "colors": ["#ffffff", "#f2ffe8", "#e4f5da", "#ffffff", "#d8ecd0"]})
    shape("CrownPine", {"kind": "lathe", "profile": [[0, 0], [1.15, 0.25], [0.55, 0.95], [0.95, 1.0], [0.4, 1.7],
                                                      [0.72, 1.75], [0, 2.7]],
                        "segments": 12, "smooth": False,
                        "colors": ["#d8ecd0", "#e6f2de", "#ffffff", "#e6f2de", "#ffffff", "#f0f8ea", "#ffffff"]})
    shape("Bush", {"kind": "blob", "parts": [[0, 0.3, 0, 0.7, 0.5, 0.6], [0.5, 0.25, 0.1, 0.45, 0.4, 0.45],
                                             [-0.45, 0.22, -0.1, 0.5, 0.42, 0.5], [0.05, 0.55, 0, 0.4, 0.35, 0.4]],
                   "blend": 0.25, "resolution": 14})
    for k, parts in enumerate((
            [[0, 0.15, 0, 0.6, 0.4, 0.5], [0.3, 0.1, 0.2, 0.35, 0.3, 0.35], [-0.2, 0.3, -0.1, 0.35, 0.3, 0.3]],
            [[0, 0.25, 0, 0.45, 0.55, 0.45], [0.15, 0.1, 0.3, 0.35, 0.25, 0.3]],
            [[0, 0.1, 0, 0.8, 0.3, 0.55], [-0.35, 0.2, 0.1, 0.4, 0.3, 0.35], [0.4, 0.15, -0.1, 0.35, 0.25, 0.3]])):
        shape("Rock%d" % k, {"kind": "blob", "parts": parts, "blend": 0.18, "resolution": 12,
                             "colors": ["#ffffff", "#e4e8f0", "#d0d6e0"][:len(parts)]})
    shape("FlowerStem", {"kind": "tube", "points": [[0, 0, 0, 0.03], [0.04, 0.18, 0.02, 0.028],
                                                     [0, 0.4, 0, 0.022]], "sides": 5, "caps": False})
    shape("FlowerBloom", {"kind": "lathe", "profile": [[0, -0.03], [0.12, -0.01], [0.2, 0.04], [0.1, 0.05],
                                                        [0.06, 0.07], [0, 0.08]],
                          "segments": 10, "smooth": True,
                          "colors": ["#ffffff", "#ffffff", "#ffffff", "#ffe27a", "#ffd23f", "#ffc21a"]})
    shape("Tulip", {"kind": "lathe", "profile": [[0, 0], [0.1, 0.03], [0.13, 0.12], [0.1, 0.2], [0.12, 0.25]],
                    "segments": 8, "smooth": True})
    shape("MushroomStem", {"kind": "lathe", "profile": [[0.12, 0], [0.09, 0.15], [0.08, 0.3], [0, 0.31]],
                           "segments": 8, "smooth": True, "colors": ["#f4ead8", "#fff8ec", "#ffffff", "#ffffff"]})
    shape("MushroomCap", {"kind": "lathe", "profile": [[0.05, 0], [0.3, 0.02], [0.28, 0.12], [0.16, 0.24],
                                                        [0, 0.28]], "segments": 12, "smooth": True,
                          "colors": ["#fff0e0", "#ffffff", "#ffffff", "#ffffff", "#ffffff"]})
    shape("LampPost", {"kind": "lathe", "profile": [[0.22, 0], [0.22, 0.12], [0.09, 0.2], [0.06, 2.3],
                                                     [0.14, 2.38], [0.14, 2.44], [0, 2.45]],
                       "segments": 10, "smooth": False})
    shape("LampGlobe", {"kind": "lathe", "profile": [[0.05, 0], [0.2, 0.08], [0.24, 0.24], [0.17, 0.4],
                                                      [0.06, 0.46], [0, 0.5]], "segments": 12, "smooth": True})
    shape("LampArm", {"kind": "tube", "points": [[0, 0, 0, 0.04], [0.2, 0.12, 0, 0.04], [0.45, 0.05, 0, 0.035],
                                                  [0.55, -0.1, 0, 0.03]], "sides": 6, "caps": True})
    # A blob shadow: a square of white whose alpha falls off from the middle; the material darkens and fades.
    n = 6
    cols = []
    for iz in range(n + 1):
        for ix in range(n + 1):
            d = math.hypot(ix / n - 0.5, iz / n - 0.5) * 2
            cols.append("ffffff%02x" % int(round(255 * (1 - smoothstep(0.25, 1.0, d)))))
    shape("BlobShadow", {"kind": "grid", "size": [1, 1], "cells": [n, n], "colors": cols})


def tree_model(kind, height, crown):
    """A tree's look, feet at the origin; the trunk stretches with height."""
    trunk = shape_part("Trunk", "TreeTrunk", (0, 0, 0), (1, height * 0.45, 1), "#ffffff", shininess=0.1)
    if kind == "pine":
        return [trunk, shape_part("Crown", "CrownPine", (0, height * 0.3, 0), (1.1, height * 0.3, 1.1), crown,
                                  shininess=0.1)]
    return [trunk, shape_part("Crown", "CrownRound", (0, height * 0.72, 0), (1.05, 1.0, 1.05), crown,
                              shininess=0.12)]


def flower_model(kind, color):
    stem = shape_part("Stem", "FlowerStem", (0, 0, 0), 1, "#3c9a3c", shininess=0.1, shadows=False)
    if kind == "tulip":
        return [stem, shape_part("Bloom", "Tulip", (0, 0.38, 0), 1, color, shininess=0.35)]
    return [stem, shape_part("Bloom", "FlowerBloom", (0, 0.4, 0), 1, color, shininess=0.3, rot=(8, 0, 0))]


def lamp_model():
    return [shape_part("Post", "LampPost", (0, 0, 0), 1, "#30344a", shininess=0.5),
            shape_part("Arm", "LampArm", (0, 2.2, 0), 1, "#30344a", shininess=0.5, shadows=False),
            shape_part("Globe", "LampGlobe", (0.55, 1.72, 0), 1, "#fffaf0", shininess=0.6, emissive="#ffd98a")]


def keep_out(objects):
    """Where no prop may stand: (kind, ...) circles and rectangles around what anyone walks on or to."""
    zones = [("rect", cx, cz, sx + 3.0, sz + 3.0) for (cx, cz, sx, sz) in PATHS]
    zones += [("rect", 0, -17, 19, 14),            # our base and the walk to its barrier
              ("rect", 0, 6, 52, 8),               # the conveyor
              ("rect", -2, 22, 52, 20),            # the playground
              ("circle", PLAYER_START[0], PLAYER_START[2], 4)]
    for (cx, cz, yaw) in ((-32, -4, 90), (32, -4, -90), (-32, 26, 135)):
        zones.append(("circle", cx, cz, 9.5))
        y = math.radians(yaw)  # the yard's front, where units leave and the player steals
        zones.append(("circle", cx + math.sin(y) * 8, cz + math.cos(y) * 8, 5))
        # The walk home with a stolen unit, which the camera follows from behind.
        zones.append(("segment", cx + math.sin(y) * 8, cz + math.cos(y) * 8, 0, -12, 3.5))
    # The bots' walks: a band along each leg of every round.
    ways = {}
    for o in objects:
        if o.get("name") == "Bots":
            for w in o["children"][0]["children"]:
                g, k = (int(v) for v in w["name"][3:].split("_"))
                ways.setdefault(g, []).append(w["transform"]["position"])
    for pts in ways.values():
        for k in range(len(pts)):
            a, b = pts[k], pts[(k + 1) % len(pts)]
            zones.append(("segment", a[0], a[2], b[0], b[2], 1.8))
    return zones


def blocked(zones, x, z, margin=0.0):
    for zn in zones:
        if zn[0] == "rect":
            if abs(x - zn[1]) < zn[3] / 2 + margin and abs(z - zn[2]) < zn[4] / 2 + margin:
                return True
        elif zn[0] == "circle":
            if math.hypot(x - zn[1], z - zn[2]) < zn[3] + margin:
                return True
        else:
            ax, az, bx, bz, w = zn[1:]
            dx, dz = bx - ax, bz - az
            t = max(0.0, min(1.0, ((x - ax) * dx + (z - az) * dz) / max(dx * dx + dz * dz, 1e-9)))
            if math.hypot(x - (ax + dx * t), z - (az + dz * t)) < w + margin:
                return True
    return False


def world_props(objects, trees):
    """Scattered props: (objects, feet) where feet are (x, z, radius) for the ground's shade."""
    import random
    rng = random.Random(2312)
    zones = keep_out(objects)
    taken = [(x, z, 2.5) for (x, z) in trees]
    out, feet = [], []

    def free(x, z, room):
        if abs(x) > 47.5 or abs(z) > 47.5 or blocked(zones, x, z, room):
            return False
        return all(math.hypot(x - tx, z - tz) > room + tr for (tx, tz, tr) in taken)

    def scatter(count, room, tries=4000, inner=47.5, ring=0.0):
        spots = []
        for _ in range(tries):
            if len(spots) >= count:
                break
            x, z = rng.uniform(-inner, inner), rng.uniform(-inner, inner)
            if ring and max(abs(x), abs(z)) < ring:
                continue
            if free(x, z, room):
                spots.append((x, z))
                taken.append((x, z, room))
        return spots

    crowns = ["#4cc36b", "#5fd16b", "#8be05a", "#3fae5a", "#6fcf4f"]
    # Extra trees only out by the hedge, where nobody goes; they have no collider.
    for k, (x, z) in enumerate(scatter(14, 1.8, ring=40.0)):
        kind = "pine" if k % 3 == 1 else "round"
        h = 2.8 + rng.random() * 1.4
        out.append(obj("PropTree%d" % k, pos=(x, 0, z), rot=(0, rng.uniform(0, 360), 0),
                       children=tree_model(kind, h, crowns[k % len(crowns)])))
        feet.append((x, z, 0.5))
    for k, (x, z) in enumerate(scatter(16, 1.2)):
        sc = 0.8 + rng.random() * 0.7
        out.append(shape_part("Bush%d" % k, "Bush", (x, 0, z), sc, crowns[(k + 2) % len(crowns)],
                              rot=(0, rng.uniform(0, 360), 0), shininess=0.1))
        feet.append((x, z, 0.6 * sc))
    rock_tints = ["#b8bfcc", "#a9b0bd", "#c7c2b8", "#9aa3b5"]
    for k, (x, z) in enumerate(scatter(18, 1.0)):
        sc = 0.6 + rng.random() * 1.1
        out.append(shape_part("Rock%d" % k, "Rock%d" % (k % 3), (x, -0.05, z), (sc, sc * (0.7 + rng.random() * 0.5), sc),
                              rock_tints[k % len(rock_tints)], rot=(0, rng.uniform(0, 360), 0), shininess=0.15))
        feet.append((x, z, 0.5 * sc))
    petals = ["#ff6b9a", "#ffd23f", "#ffffff", "#4db8ff", "#b48cff", "#ff9f1c", "#ff4b6e"]
    # Flowers in little clumps.
    for k, (x, z) in enumerate(scatter(22, 0.9)):
        kind = "tulip" if k % 3 == 0 else "daisy"
        color = petals[k % len(petals)]
        clump = []
        for j in range(3 + k % 3):
            a = rng.uniform(0, 2 * math.pi)
            d = rng.uniform(0.1, 0.6)
            clump.append(obj("F%d" % j, pos=(math.cos(a) * d, 0, math.sin(a) * d), rot=(0, rng.uniform(0, 360), 0),
                             scale=0.8 + rng.random() * 0.5, children=flower_model(kind, color)))
        out.append(obj("FlowerBed%d" % k, pos=(x, 0, z), children=clump))
    caps = ["#ff4b3e", "#ff8c1a", "#b48cff"]
    for k, (x, z) in enumerate(scatter(8, 0.8)):
        sc = 0.8 + rng.random() * 0.8
        out.append(obj("Mushroom%d" % k, pos=(x, 0, z), scale=sc, children=[
            shape_part("Stem", "MushroomStem", (0, 0, 0), 1, "#ffffff", shininess=0.1, shadows=False),
            shape_part("Cap", "MushroomCap", (0, 0.27, 0), 1, caps[k % len(caps)], shininess=0.5)]))
    # Lamps beside the walkways, never on them nor on a bot's walk.
    lamp_spots = [(-7.2, -11.4), (7.2, -11.4), (-7.4, 0.0), (7.4, 0.0), (-13.5, -6.2), (-21.5, -6.2),
                  (13.5, -6.2), (21.5, -6.2), (-3.0, 9.5), (3.0, 9.5), (-18.0, 0.0), (18.0, 0.0)]
    lamp_zones = [("rect", cx, cz, sx + 1.0, sz + 1.0) for (cx, cz, sx, sz) in PATHS] + [
        z[:5] + (0.9,) for z in zones if z[0] == "segment"] + [("rect", 0, 6, 50, 5), ("rect", 0, -17, 16, 11)]
    k = 0
    for (x0, z0) in lamp_spots:
        # The nearest free spot within a couple of metres of the one chosen.
        near_free = [(x0 + dx * 0.5, z0 + dz * 0.5) for dx in range(-4, 5) for dz in range(-4, 5)]
        near_free = [q for q in near_free if not blocked(lamp_zones, q[0], q[1], 0.3)]
        if not near_free:
            continue
        x, z = min(near_free, key=lambda q: math.hypot(q[0] - x0, q[1] - z0))
        # The arm (local +x) reaches toward the nearest walkway, in quarter turns.
        near = min(PATHS, key=lambda p: rect_distance(x, z, *p))
        px = min(max(x, near[0] - near[2] / 2), near[0] + near[2] / 2)
        pz = min(max(z, near[1] - near[3] / 2), near[1] + near[3] / 2)
        yaw = math.degrees(math.atan2(-(pz - z), px - x))
        out.append(obj("Lamp%d" % k, pos=(x, 0, z), rot=(0, round(yaw / 90) * 90, 0), children=lamp_model()))
        feet.append((x, z, 0.3))
        k += 1
    return out, feet


def dress_world(objects):
    """The shaped look of the world, added once every gameplay object stands where it does: the props,
    and the ground grid whose shade comes from all of it."""
    world = next(o for o in objects if o["name"] == "World")
    trees = [tuple(c["transform"]["position"][k] for k in (0, 2)) for c in world["children"]
             if c["name"].startswith("Tree")]
    props, feet = world_props(objects, trees)
    world["children"].append(obj("Props", children=props))
    feet += [(x, z, 0.4) for (x, z) in trees]
    shape("Ground", ground_shape(objects, feet))
    world["children"].append(obj("GroundLook", comps=[{"type": "MeshRenderer", "shape": "Ground",
                                                        "material": mat("#ffffff", 0.05), "castShadows": False}]))


def scenery():
    ground = solid("Ground", (0, -0.5, 0), (GROUND_SIZE, 1, GROUND_SIZE), GRASS, layer="Ground", shininess=0.05)
    s = [ground]
    if USE_SHAPES:
        # The box only collides; the grid laid on its top (dress_world) is what shows, paths painted in.
        ground["components"] = [c for c in ground["components"] if c["type"] != "MeshRenderer"]
    else:
        for k, (cx, cz, sx, sz) in enumerate(PATHS):
            s.append(part("Path%d" % k, "Box", (cx, 0.01, cz), (sx, 0.02, sz), PATH, shininess=0.05,
                          shadows=False))
        for k, (x, z, sx, sz) in enumerate(PATCHES):
            s.append(part("Patch%d" % k, "Cylinder", (x, 0.015, z), (sx, 0.01, sz), GRASS_DARK, shininess=0.05,
                          shadows=False))
    # Trees around the edge of the play space, and a few in the meadows.
    spots = [(-46, -40), (-30, -44), (-10, -44), (12, -43), (32, -45), (46, -38), (-47, -12), (47, -14),
             (-46, 40), (-26, 46), (0, 46), (24, 45), (46, 42), (-12, -30), (14, -32), (-38, 24), (40, 14),
             (30, -30), (-30, -32), (8, 36), (-6, 40), (47, 8), (-47, 10)]
    crowns = ["#4cc36b", "#5fd16b", "#8be05a", "#3fae5a"]
    for k, (x, z) in enumerate(spots):
        s.append(tree("Tree%d" % k, (x, 0, z), 2.6 + (k % 3) * 0.5, crowns[k % 4], "pine" if k % 4 == 2 else "round"))
    colors = ["#ff6b9a", "#ffd23f", "#ffffff", "#4db8ff", "#b48cff", "#ff9f1c"]
    for k in range(36):
        x = ((k * 37) % 90) - 45
        z = ((k * 53) % 90) - 45
        if abs(x) < 26 and -24 < z < 12:
            continue  # keep the plaza, the base and the shop clear
        if -30 < x < 30 and 12 < z < 32:
            continue  # and the playground
        s.append(flower("Flower%d" % k, (x + 0.3, 0, z + 0.7), colors[k % len(colors)]))
    # The world's edge: a low hedge, and taller invisible walls behind it.
    for k, (cx, cz, sx, sz) in enumerate(((0, 50, 101, 1), (0, -50, 101, 1), (50, 0, 1, 101), (-50, 0, 1, 101))):
        s.append(solid("Hedge%d" % k, (cx, 0.6, cz), (sx, 1.2, sz), "#3fae5a", kind="RoundedBox"))
        s.append(obj("Edge%d" % k, pos=(cx * 1.02, 5, cz * 1.02), scale=(sx, 10, sz),
                     comps=[{"type": "BoxCollider"}]))
    return obj("World", children=s)


# ---------------------------------------------------------------------------------------------------------
# User interface (1280 x 720 reference, scaled to any phone).

def tween(curve, seconds):
    """How a screen motion runs: curve one of linear, outCubic, outBack, inOutSine, outElastic."""
    return {"curve": curve, "seconds": seconds}


# A held button shrinks under the finger and springs back on release.
BUTTON_PRESS = {"pressedScale": 0.9, "pressIn": tween("outCubic", 0.08), "pressOut": tween("outBack", 0.3)}
# The contextual actions pop in as they appear.
BUTTON_POP = {"appearScale": 0.6, "appear": tween("outBack", 0.25)}
# Notices drop in from beyond the top edge and leave the same way just before they hide.
NOTICE_SLIDE = {"type": "NoticeSlide", "slideIn": tween("outBack", 0.35), "slideOut": tween("inOutSine", 0.3)}


def button(name, layout, color, caption, size, radius, highlighter=False, active=None, caption_color="#ffffff",
           extra=(), pop=False):
    children = [label("Label", caption, size, caption_color)]
    press = dict({"type": "Button"}, **BUTTON_PRESS, **(BUTTON_POP if pop else {}))
    comps = [rect(*layout), image(color, radius), press] + list(extra)
    if highlighter:
        hl = obj("Highlight", active=False, comps=[rect((0.5, 1), (0.5, 1), (0.5, 0.5), (0, -4), (64, 22)),
                                                      image("#ffe66d", 11, raycast=False)],
                 children=[label("On", "ON", 16, "#30344a")])
        children.append(hl)
        comps.append({"type": "ButtonHighlighter", "_highlighter": ref("MainCanvas/Controls/%s/Highlight" % name)})
    return obj(name, active=active, comps=comps, children=children)


def corner(pos, size, anchor=(1, 0)):
    return (anchor, anchor, anchor, pos, size)


# The shorter side of the screen is 720 canvas units whichever way the phone is held.
SCALER = {"type": "CanvasScaler", "referenceResolution": [1280, 720], "matchWidthOrHeight": 0.5,
          "matchShorterSide": True}
# The contextual buttons (buy or steal, take, sell), wide enough for "Steal" or a price.
ACTION_SIZE = (200, 90)


def main_canvas():
    coins = obj("Coins", comps=[rect((0, 1), (0, 1), (0, 1), (12, -12), (370, 78)),
                                        # Shows the balance only: a drag that starts on it turns the camera.
                                        image("#fffbea", 39, raycast=False)],
                children=[
                    obj("Icon", comps=[rect((0, 0.5), (0, 0.5), (0, 0.5), (10, 0), (58, 58)),
                                       image("#ffc83d", 29, raycast=False)],
                        children=[label("Mark", "$", 40, "#b87a00")]),
                    obj("Count", comps=[rect((0, 0), (1, 1), (0, 0.5), (82, 0), (-92, 0)),
                                        text("$100", 44, "#000000", "MiddleLeft")])])
    joystick = obj("Joystick", comps=[
        rect((0, 0), (0, 0), (0, 0), (40, 40), (280, 280)), image("#00000000"),
        {"type": "Joystick", "radius": 90, "background": ref("MainCanvas/Controls/Joystick/Ring"),
         "knob": ref("MainCanvas/Controls/Joystick/Ring/Knob")}],
        children=[obj("Ring", comps=[rect((0.5, 0.5), (0.5, 0.5), (0.5, 0.5), (0, 0), (230, 230)),
                                     image("#ffffff66", 115, raycast=False)],
                      children=[obj("Knob", comps=[rect((0.5, 0.5), (0.5, 0.5), (0.5, 0.5), (0, 0), (104, 104)),
                                                   image("#ffffffee", 52, raycast=False)])])])
    controls = obj("Controls", children=[
        joystick,
        button("JumpButton", corner((-48, 48), (170, 170)), "#ff9f1c", "Jump", 40, 85, highlighter=True),
        button("RunButton", corner((-240, 40), (124, 124)), "#4d8dff", "Run", 32, 62, highlighter=True),
        button("CrouchButton", corner((-60, 240), (124, 124)), "#b05cff", "Crouch", 28, 62, highlighter=True),
        button("SkinButton", corner((-28, -120), (110, 110), anchor=(1, 1)), "#ff6fb5", "Skin", 30, 55),
        button("InteractButton", corner((-400, 60), ACTION_SIZE), "#37c45b", "Buy", 30, 45, active=False,
               extra=[{"type": "ActionCaption", "buyColor": "#37c45b", "stealColor": "#e0457b"}], pop=True),
        button("TakeButton", corner((-620, 60), ACTION_SIZE), "#8a6bd8", "Take", 30, 45, active=False, pop=True),
        button("UpgradeButton", corner((-400, 170), ACTION_SIZE), "#ff6b4a", "Sell", 30, 45, active=False,
               pop=True),
    ])
    ads = obj("Ads", children=[
        button("DoubleIncomeButton", ((0.5, 1), (0.5, 1), (0.5, 1), (-121, -12), (230, 78)), "#37c45b",
               "x2 Income", 32, 39),
        button("LockBaseButton", ((0.5, 1), (0.5, 1), (0.5, 1), (121, -12), (230, 78)), "#4d8dff",
               "Lock Base", 32, 39),
        button("NoAdsButton", corner((-12, -12), (150, 78), anchor=(1, 1)), "#8a8fa3", "No Ads", 30, 39),
        button("LinksButton", corner((-174, -12), (150, 78), anchor=(1, 1)), "#8a8fa3", "Privacy", 28, 39),
    ])
    drag = obj("DragSurface", comps=[rect(*FILL), image("#00000000"), {"type": "InputCamera"}])
    c, a = "MainCanvas/Controls/", "MainCanvas/Ads/"
    layout = {"type": "HudLayout", "wallet": ref("MainCanvas/System/Coins"),
              "offers": [ref(a + "DoubleIncomeButton"), ref(a + "LockBaseButton")],
              "toggles": [ref(a + "NoAdsButton"), ref(a + "LinksButton")], "skin": ref(c + "SkinButton"),
              "stick": ref(c + "Joystick"), "jump": ref(c + "JumpButton"), "run": ref(c + "RunButton"),
              "crouch": ref(c + "CrouchButton"),
              "actions": [ref(c + "InteractButton"), ref(c + "TakeButton"), ref(c + "UpgradeButton")],
              "hint": ref("GameCanvas/Hints")}
    return obj("MainCanvas", comps=[{"type": "Canvas", "sortingOrder": 0}, SCALER, layout],
               children=[drag, obj("System", children=[coins]), controls, ads])


def game_canvas():
    def notice(name, caption, color, y=0.72, size=(600, 96), font=40, hide_after=2.5):
        # hide_after None: the notice stays until the game hides it (saving that fails until it works again).
        timer = [] if hide_after is None else [{"type": "HideTimer", "time": hide_after}]
        return obj(name, active=False, comps=[rect((0.5, y), (0.5, y), (0.5, 0.5), (0, 0), size),
                                               image(color, size[1] // 2, raycast=False)] + timer + [NOTICE_SLIDE],
                   children=[label("Label", caption, font, "#ffffff")])
    banner = obj("InterstitialBanner", active=False, comps=[rect(*FILL), image("#1d2340cc")], children=[
        obj("Card", comps=[rect((0.5, 0.5), (0.5, 0.5), (0.5, 0.5), (0, 20), (560, 260)), image("#ffffff", 36)],
            children=[label("Title", "An advert is coming up", 36, "#30344a",
                            ((0, 0.55), (1, 1), (0.5, 0.5), (0, 0), (0, 0)))]),
        obj("Timer", comps=[rect((0.5, 0.5), (0.5, 0.5), (0.5, 0.5), (0, -20), (200, 110)),
                            text("3", 80, "#ff6b4a")]),
    ])
    return obj("GameCanvas", comps=[{"type": "Canvas", "sortingOrder": 5}, SCALER],
               children=[notice("NotEnouthMoney", "Not enough coins!", "#ff4b5c"),
                         notice("FullHangar", "Your base is full!", "#ff9f1c"),
                         notice("AdvertNotReady", "The advert is still loading", "#4d8dff"),
                         # Above the others, which may show while it stays.
                         notice("ProgressNotSaved", "Progress is not being saved", "#d62839", y=0.82,
                                size=(600, 60), font=32, hide_after=None),
                         notice("NewerProgressKeptAside", "A newer version's progress was kept aside", "#8a6bd8",
                                size=(680, 80), font=30, hide_after=6.0), hints(), banner,
                         feedback()])


def hints():
    """The first-time hints: a plate above the middle of the screen that lets pointers through; each hint
    after the first slides in."""
    return obj("Hints", comps=[rect((0.5, 0.62), (0.5, 0.62), (0.5, 0.5), (0, 0), (620, 70)),
                               image("#1d2340b0", 35, raycast=False),
                               {"type": "FirstHints", "label": ref("GameCanvas/Hints/Label"),
                                "conveyor": ref("Conveyor")}, dict(NOTICE_SLIDE, slideOnShow=False)],
               children=[label("Label", "", 32, "#ffffff")])


def feedback():
    """Floating "+$N" labels, coins that fly to the wallet, and the player's feedback sounds."""
    floats = [obj("Float%d" % k, active=False, comps=[rect((0, 0), (0, 0), (0.5, 0.5), (0, 0), (320, 60)),
                                                     text("", 40, "#37d95b")]) for k in range(4)]
    coins = [obj("Coin%d" % k, active=False, comps=[rect((0, 0), (0, 0), (0.5, 0.5), (0, 0), (40, 40)),
                                                    image("#ffc83d", 20, raycast=False)]) for k in range(10)]
    f = "GameCanvas/Feedback/"
    return obj("Feedback", comps=[{
        "type": "Feedback", "walletIcon": ref("MainCanvas/System/Coins/Icon"),
        "floats": [ref(f + "Floats/Float%d" % k) for k in range(4)],
        "coins": [ref(f + "Coins/Coin%d" % k) for k in range(10)],
        "sellButton": ref("MainCanvas/Controls/UpgradeButton"),
        "jumpSound": ref(f + "JumpSound"), "landSound": ref(f + "LandSound"), "sellSound": ref(f + "SellSound"),
        "refusedSound": ref(f + "RefusedSound"),
        # The balance's plate pulses on a change, more for a gain, and shakes when coins are too few.
        "wallet": ref("MainCanvas/System/Coins"), "gainPulse": 0.2, "spendPulse": 0.08,
        "pulse": tween("outElastic", 0.6), "refusedShake": 16, "shake": tween("outElastic", 0.5)}],
        children=[obj("Floats", children=floats), obj("Coins", children=coins),
                  sound("JumpSound", "Jump"), sound("LandSound", "Land"), sound("SellSound", "Sell"),
                  sound("RefusedSound", "Refused")])


def player():
    ctrl = "MainCanvas/Controls/"
    return obj("Player", tag="Player", layer="Player", pos=PLAYER_START, comps=[
        {"type": "Rigidbody", "mass": 1, "freezeRotation": True},
        {"type": "CapsuleCollider", "height": 2, "radius": 0.5, "center": [0, 1, 0], "friction": 0},
        {"type": "PlayerStateMachine", "Camera": ref("Main Camera/Lens"),
         "Input": {"_joystick": ref(ctrl + "Joystick"), "_jumpButton": ref(ctrl + "JumpButton"),
                   "_runButton": ref(ctrl + "RunButton"), "_crouchButton": ref(ctrl + "CrouchButton"),
                   "_skinButton": ref(ctrl + "SkinButton")}},
    ], children=[
        obj("DragPoint", pos=(0, 2.05, 0)),
        obj("CameraTarget", pos=(0, 1.5, 0)),
        blob_shadow(0.55),
        obj("Hands", pos=(0, 0.9, 0.45), comps=[{
            "type": "PlayerRaycast", "takeButton": ref(ctrl + "TakeButton"),
            "interactButton": ref(ctrl + "InteractButton"), "upgradeButton": ref(ctrl + "UpgradeButton")}]),
    ])


# A swipe across the whole screen turns the view this far. The screen's width is 12.8 drag units (100
# reference pixels each, 1280 reference pixels), and each unit turns sensitivity x 1/60 s degrees.
TURN_PER_SCREEN_WIDTH = 180.0
CAMERA_SENSITIVITY = TURN_PER_SCREEN_WIDTH / 12.8 * 60.0


def camera():
    # Everything but the player's own layer, the units' layers and "Ignore Raycast" pulls the camera in.
    mask = ~((1 << 2) | (1 << 8) | (1 << INTERACT) | (1 << UPGRADE))
    return obj("Main Camera", pos=(PLAYER_START[0], 3.5, PLAYER_START[2] - 7), comps=[
        {"type": "FollowCamera", "follow": ref("Player/CameraTarget"), "distance": 7.5, "offset": [0, 1.6, 0],
         "positionDamping": 0.08, "collisionRadius": 0.25, "collisionMask": mask},
        {"type": "CameraRotation", "_lookCamera": ref("Main Camera"), "_inputCamera": ref("MainCanvas/DragSurface"),
         "sensitivity": CAMERA_SENSITIVITY},
    ], children=[obj("Lens", tag="MainCamera", rot=(14, 0, 0), comps=[
        {"type": "Camera", "fieldOfView": 55, "nearClipPlane": 0.2, "farClipPlane": 300}])])


def scene():
    zorblings = {"type": "Zorblings",
                 "_zorblings": [ref("Templates/" + u[0]) for u in UNITS],
                 "incomes": [u[1] for u in UNITS],
                 "buyCost": [u[2] for u in UNITS],
                 "sellCost": [u[2] / 2 for u in UNITS]}
    steal_sets = [
        ("MintBase", (-32, 0, -4), 90, "#7fe0c0", [[1, 2, 3], [2, 3, 4], [3, 4, 5]]),
        ("BerryBase", (32, 0, -4), -90, "#ff9ecb", [[4, 5, 6], [5, 6, 7], [6, 7, 8]]),
        ("SkyBase", (-32, 0, 26), 135, "#9fc8ff", [[7, 8, 9], [9, 10, 11], [10, 11, 12]]),
    ]
    objects = [
        obj("Save", comps=[{"type": "Save"}]),
        obj("Services", children=[
            obj("ProjectQualitySettings", comps=[{"type": "ProjectQualitySettings"}]),
            obj("FrameRateSetter", comps=[{"type": "FrameRateSetter"}]),
            obj("ChangeResolution", comps=[{"type": "ChangeResolution"}]),
            obj("AnalyticsSDK", comps=[{"type": "AnalyticsSDK"}]),
            obj("Ads", comps=[{"type": "Ads",
                               "doubleIncomeButton": ref("MainCanvas/Ads/DoubleIncomeButton"),
                               "lockBaseButton": ref("MainCanvas/Ads/LockBaseButton"),
                               "noAdsButton": ref("MainCanvas/Ads/NoAdsButton")}]),
            obj("CallRate", comps=[{"type": "CallRate", "rateDelay": 40}]),
            obj("Url", comps=[{"type": "Url", "_url": "https://zorblings.example.com/privacy",
                               "button": ref("MainCanvas/Ads/LinksButton")}]),
        ]),
        obj("CoinsManager", comps=[{"type": "CoinsManager"}]),
        obj("KeyboardControls", comps=[{"type": "KeyboardControls",
                                         "runButton": ref("MainCanvas/Controls/RunButton"),
                                         "crouchButton": ref("MainCanvas/Controls/CrouchButton"),
                                         "interactButton": ref("MainCanvas/Controls/InteractButton"),
                                         "takeButton": ref("MainCanvas/Controls/TakeButton"),
                                         "upgradeButton": ref("MainCanvas/Controls/UpgradeButton"),
                                         "ads": ref("Services/Ads")}]),
        obj("Templates", active=False, children=[unit_variant(i, "idle") for i in range(len(UNITS))]),
        obj("Zorblings", comps=[zorblings]),
        obj("IncomeChanger", comps=[{"type": "IncomeChanger"}]),
        obj("Interact", comps=[{"type": "Interact", "interactButton": ref("MainCanvas/Controls/InteractButton"),
                                "upgradeButton": ref("MainCanvas/Controls/UpgradeButton")}]),
        obj("Environment", comps=[{"type": "RenderSettings", "skyTop": "#3f97f2", "skyHorizon": "#cdeeff",
                                   "ambientIntensity": 1.05, "fogStart": 55, "fogEnd": 170,
                                   "cloudCoverage": 0.48, "cloudScale": 1.1, "cloudSpeed": 0.012,
                                   "cloudDirection": 70, "cloudColor": "#ffffff"}]),
        obj("Sun", rot=(50, 35, 0), comps=[{"type": "Light", "intensity": 1.05, "shadowStrength": 0.55,
                                            "shadowDistance": 70}]),
        scenery(),
        our_base(),
    ] + conveyor() + [enemy_base(*b) for b in steal_sets] + [
        course(),
        bots("Resources/BotNames.txt"),
        obj("TutorialLine", comps=[
            {"type": "LineRenderer", "positions": [[0, 0.1, 0], [0, 0.1, 1]], "width": 0.18,
             "color": "#ffe66dd0"},
            {"type": "TutorialLine", "targetPoint0": ref("Player"), "targetPoint1": ref("Conveyor")}]),
        player(),
        camera(),
        effects(),
        main_canvas(),
        game_canvas(),
    ]
    if USE_SHAPES:
        dress_world(objects)
    return {"name": "Game", "layers": LAYERS, "objects": objects}


BOT_NAMES = ["PixelPanda", "Captain Noodle", "Miss Wobble", "TurboSnail", "Zizi", "BeanBoss", "Lulu42",
             "MegaMuffin", "SirHops", "Kiki Comet", "Glimmer", "NotABot", "Dumpling", "Rocket Rita",
             "Bubbles", "ChefZap", "Mango Max", "Pogo", "Tiny Titan", "Waffle", "Nova", "Sprinkles", "Jellybean",
             "Ziggy", "Marble", "Pickles", "Comet Carl", "Doodle", "Fizz", "Moonpie"]


# ---------------------------------------------------------------------------------------------------------

def dump(data):
    return json.dumps(data, indent=1, ensure_ascii=False) + "\n"


def outputs():
    files = {}
    files.update(cast_files())
    for name, desc in SOUNDS.items():
        files["audio/%s.json" % name] = dump(desc)
    for name, kind in EFFECTS.items():
        files["effects/%s.json" % name] = dump(kind)
    files["scenes/Game.json"] = dump(scene())
    if USE_SHAPES:
        define_world_shapes()
        for name, desc in sorted(WORLD_SHAPES.items()):
            files["shapes/%s.json" % name] = dump(desc)
    files["Resources/BotNames.txt"] = "\n".join(BOT_NAMES) + "\n"
    return files


def main():
    check = "--check" in sys.argv[1:]
    stale = []
    for rel, content in sorted(outputs().items()):
        path = os.path.normpath(os.path.join(ROOT, rel))
        old = None
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                old = f.read()
        if old == content:
            continue
        stale.append(rel)
        if not check:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(content)
    if check and stale:
        print("content/ is out of date with scripts/gen_content.py: " + ", ".join(stale))
        return 1
    if not check:
        print("wrote %d file(s)" % len(stale))
    return 0


if __name__ == "__main__":
    sys.exit(main())
