#!/usr/bin/env python3
"""A seeded monkey: writes a replay of an erratic but trading player as JSON lines.

    scripts/monkey.py SCENE SECONDS SEED > monkey.jsonl

Between random walking, jumping, running, crouching, camera turns, button presses and pauses it goes
shopping: it stands at the conveyor's edge tapping the interact control while the carriage comes by, walks
its base's rows to collect, now and then sells, waits at another base's counter for the barrier to open and
carries what it takes home, and presses the advert controls. It cannot see the game, so it keeps its own
idea of where the player is: a teleport (a test aid) to a spot near the target, then real stick input for
the last few metres. Camera drags come in mirrored pairs, so the stick's up stays the world's +z. The same
scene, length and seed always give the same file.
"""
import json
import math
import random
import re
import sys

JOYSTICK = "MainCanvas/Controls/Joystick"
REACH_EDGE = 1.3  # from the conveyor's line to where the player stands to reach its units
STEAL_OUT = 1.6  # from a stealable spot out past its counter, where the player stays outside the barrier


class Scene:
    """What the monkey knows of a scene file: where things are and which controls exist."""

    def __init__(self, path):
        with open(path) as f:
            data = json.load(f)
        self.positions, self.yaws, self.components, self.buttons = {}, {}, {}, []
        self.player = [0.0, 0.0, 0.0]
        self._walk(data.get("objects", []), "", [0.0, 0.0, 0.0], 0.0)
        self.has_stick = JOYSTICK in self.positions
        self.has_keyboard = any("KeyboardControls" in c for c in self.components.values())

        self.conveyor = None
        for path, comps in self.components.items():
            if "Conveyor" in comps:
                c = comps["Conveyor"]
                x, y, z = self.positions[path]
                self.conveyor = (float(c.get("xStart", -20.0)), float(c.get("xEnd", 20.0)), z)
                break
        place = re.compile(r".*/Places/Place_?(\d+)$")
        self.places = sorted((p for p in self.positions if place.match(p)),
                             key=lambda p: int(place.match(p).group(1)))
        self.places = [self.positions[p] for p in self.places]
        # Other bases: a self-locking barrier with stealable spots under it, their front along the base's +z.
        self.steal_spots = []
        for path, comps in self.components.items():
            if "Barrier" in comps and comps["Barrier"].get("random"):
                a = math.radians(self.yaws[path])
                for p in self.positions:
                    if p.startswith(path + "/") and "SpawnStealObject" in self.components.get(p, {}):
                        self.steal_spots.append((self.positions[p], (math.sin(a), math.cos(a))))
        base = next((p for p, c in self.components.items() if "Base" in c), None)
        self.base = self.positions[base] if base else None

        def button(name):
            return next((b for b in self.buttons if b.rsplit("/", 1)[-1] == name), None)

        self.interact = button("InteractButton")
        self.sell = button("UpgradeButton")  # a placed unit offers itself for sale through this one
        self.run = button("RunButton")
        self.crouch = button("CrouchButton")
        self.jump = button("JumpButton")
        self.skin = button("SkinButton")
        # Not the links button: it hands an address to the desktop's opener, headless too, and a test run
        # would start a browser.
        self.adverts = [b for b in self.buttons if "/Ads/" in b and not b.endswith("/LinksButton")]

    def _walk(self, objects, path, offset, yaw):
        # Positions and yaw only: what the monkey aims at stands on the ground under unscaled parents.
        for o in objects:
            name = o.get("name")
            if not name:
                continue
            p = f"{path}/{name}" if path else name
            transform = o.get("transform") or {}
            lx, ly, lz = (float(v) for v in transform.get("position", [0, 0, 0]))
            c, s = math.cos(math.radians(yaw)), math.sin(math.radians(yaw))
            here = [offset[0] + lx * c + lz * s, offset[1] + ly, offset[2] - lx * s + lz * c]
            turned = yaw + float((transform.get("rotation") or [0, 0, 0])[1])
            self.positions[p], self.yaws[p] = here, turned
            comps = {c.get("type"): c for c in o.get("components", [])}
            self.components[p] = comps
            if "Button" in comps:
                self.buttons.append(p)
            if o.get("tag") == "Player" or p == "Player":
                self.player = here
            self._walk(o.get("children", []), p, here, turned)


class Monkey:
    WALK = 3.0  # m/s, the player's walking speed; running and crouching are always turned off again

    def __init__(self, scene, seconds, seed, out):
        self.s, self.end, self.rng, self.out = scene, seconds, random.Random(seed), out
        self.t = 0.5
        self.stick = (0.0, 0.0)
        self.ground = scene.player[1] + 0.05

    # ---------------------------------------------------------------- output
    def line(self, **kw):
        self.out.write(json.dumps({"t": round(self.t, 3), **kw}) + "\n")

    def wait(self, seconds):
        self.t += seconds

    def set_stick(self, x, y):
        x, y = round(x, 3), round(y, 3)
        if (x, y) != self.stick:
            self.line(joystick=[x, y])
            self.stick = (x, y)

    def tap_key(self, key):
        self.line(key=key, down=True)
        self.wait(self.rng.uniform(0.05, 0.15))
        self.line(key=key, down=False)

    def click(self, path):
        if path:
            self.line(click=path)

    def interact(self):
        # The keyboard's E presses the control only when it shows; a finger on a hidden spot is logged.
        if self.s.has_keyboard:
            self.tap_key("E")
        else:
            self.click(self.s.interact)

    def teleport(self, x, z):
        self.set_stick(0, 0)
        self.line(teleport=[round(x, 3), round(self.ground, 3), round(z, 3)])
        self.wait(self.rng.uniform(0.2, 0.5))  # lands, the camera catches up

    def walk(self, dx, dz, speed=WALK):
        """Walks a straight line with the stick at walking speed (without a stick it only takes the time)."""
        distance = math.hypot(dx, dz)
        if distance < 1e-3:
            return
        if not self.s.has_stick:
            self.wait(distance / speed)
            return
        self.set_stick(dx / distance, dz / distance)
        self.wait(distance / speed)
        self.set_stick(0, 0)

    def near(self, x, z, dx, dz):
        """Teleports to a spot (dx, dz) away from (x, z) and walks the rest of the way in."""
        jitter = self.rng.uniform(-0.3, 0.3)
        if not self.s.has_stick:
            self.teleport(x, z)
            return
        self.teleport(x + dx + jitter * (dz != 0), z + dz + jitter * (dx != 0))
        self.walk(-dx, -dz)

    # ---------------------------------------------------------------- aimless play
    def wander(self):
        if not self.s.has_stick:
            spots = [v for k, v in self.s.positions.items() if "Canvas" not in k] or [self.s.player]
            p = self.rng.choice(spots)
            self.teleport(p[0] + self.rng.uniform(-1.5, 1.5), p[2] + self.rng.uniform(-1.5, 1.5))
            return
        a = self.rng.uniform(0, 2 * math.pi)
        m = self.rng.choice([1.0, 1.0, 0.6, 0.3])
        self.set_stick(m * math.cos(a), m * math.sin(a))
        for _ in range(self.rng.randint(0, 3)):
            self.wait(self.rng.uniform(0.3, 1.5))
            if self.rng.random() < 0.5:
                self.tap_key("Space")
            else:
                a += self.rng.uniform(-1.2, 1.2)
                self.set_stick(m * math.cos(a), m * math.sin(a))
        self.wait(self.rng.uniform(0.3, 2.5))
        if self.rng.random() < 0.6:
            self.set_stick(0, 0)

    def jump(self):
        if self.s.jump and self.rng.random() < 0.4:
            self.click(self.s.jump)
        else:
            self.tap_key("Space")
        if self.rng.random() < 0.3:  # the extra jump in the air
            self.wait(self.rng.uniform(0.15, 0.6))
            self.tap_key("Space")
        self.wait(self.rng.uniform(0.3, 1.2))

    def toggled(self, button, key):
        """Runs or crouches for a while and turns it off again, so trips start at walking speed."""
        if not button:
            return
        self.click(button)
        self.wait(0.1)
        self.wander()
        if self.rng.random() < 0.5:
            self.click(button)
        else:
            self.tap_key(key)
        self.wait(0.2)

    def look_around(self):
        if not self.s.has_stick:
            return
        # On the open middle of the screen, away from the stick, the buttons and the top row.
        fx, fy = self.rng.uniform(480, 800), self.rng.uniform(300, 520)
        dx, dy = self.rng.uniform(-250, 250), self.rng.uniform(-60, 60)
        seconds = round(self.rng.uniform(0.2, 1.0), 2)
        self.line(drag={"from": [round(fx), round(fy)], "to": [round(fx + dx), round(fy + dy)], "seconds": seconds})
        self.wait(seconds + 0.1)
        if self.rng.random() < 0.5:
            self.wander()
        self.wait(self.rng.uniform(0.2, 1.5))
        # The same sweep back: the yaw the first one added is taken off again.
        gx, gy = self.rng.uniform(480, 800), self.rng.uniform(300, 520)
        self.line(drag={"from": [round(gx), round(gy)], "to": [round(gx - dx), round(gy - dy)], "seconds": seconds})
        self.wait(seconds + 0.3)

    def pause(self):
        self.set_stick(0, 0)
        self.line(pause=True)
        paused = self.rng.uniform(0.5, 30)
        self.wait(paused)
        self.end += paused  # the replay's clock runs on while paused; the length asked for is game time
        self.line(pause=False)
        self.wait(0.2)

    def idle(self):
        self.set_stick(0, 0)
        self.wait(self.rng.uniform(1, 10))

    # ---------------------------------------------------------------- trading
    def shop(self):
        """Waits at the belt's edge tapping interact: whatever comes within reach and is affordable is bought."""
        if not self.s.conveyor:
            return
        x_start, x_end, z = self.s.conveyor
        side = -1.0 if self.s.player[2] < z else 1.0
        x = self.rng.uniform(x_start + 0.25 * (x_end - x_start), x_end - 0.4 * (x_end - x_start))
        edge = z + side * REACH_EDGE
        self.near(x, edge, 0, side * self.rng.uniform(1.5, 3.0))
        until = self.t + self.rng.uniform(12, 45)  # one pass of the carriage takes (xEnd - xStart) / 2 s
        while self.t < until:
            self.interact()
            self.wait(self.rng.uniform(0.15, 0.6))
            if self.s.has_stick and self.rng.random() < 0.03:  # shuffles along the belt
                self.walk(self.rng.uniform(-1, 1), 0)
            elif self.rng.random() < 0.01:
                self.tap_key("Space")

    def rows(self):
        zs = sorted({round(p[2], 2) for p in self.s.places}, reverse=(self.s.base or [0, 0, 0])[2] < self.s.player[2])
        return [[p for p in self.s.places if round(p[2], 2) == z] for z in zs]

    def collect(self):
        """Walks into the base and along a row of places: walking into a unit collects what it earned."""
        if not self.s.places:
            return
        rows = self.rows()
        row = self.rng.choice(rows)
        xs = sorted(p[0] for p in row)
        z = row[0][2]
        left, right = xs[0] - 1.0, xs[-1] + 1.0
        if self.rng.random() < 0.5:
            left, right = right, left
        if self.s.has_stick:
            front = rows[0][0][2]
            toward = 1.0 if self.s.player[2] > front else -1.0
            self.teleport(left, front + toward * 3.0)
            self.walk(0, z - (front + toward * 3.0))
            self.walk(right - left, 0)
        else:
            for x in xs:
                self.teleport(x, z)
                self.wait(0.3)
        self.wait(self.rng.uniform(0.2, 1.0))

    def sell(self):
        """Stands beside a place and presses the sell control: a unit standing there is sold (an empty place
        shows no control, and the press is logged as missing)."""
        if not self.s.places or not self.s.sell:
            return
        p = self.rng.choice(self.s.places)
        side = self.rng.choice([-1.0, 1.0])
        self.near(p[0] + side * 0.9, p[2], side * 1.2, 0)
        self.wait(0.3)
        self.click(self.s.sell)
        self.wait(self.rng.uniform(0.3, 1.0))

    def steal(self):
        """Waits outside another base at a spot's counter, tapping interact: while the barrier is open (a second
        or two a minute) the unit behind the counter is within reach. Then carries it home."""
        if not self.s.steal_spots:
            return
        (sx, _, sz), (ox, oz) = self.rng.choice(self.s.steal_spots)
        x, z = sx + ox * STEAL_OUT, sz + oz * STEAL_OUT
        back = self.rng.uniform(1.5, 3.0)
        self.near(x, z, ox * back, oz * back)
        self.set_stick(-ox * 0.3, -oz * 0.3)  # leans on the counter
        until = self.t + self.rng.uniform(10, 70)  # a lock lasts a minute
        while self.t < until:
            self.interact()  # a stealable unit offers itself through the interact control
            self.wait(self.rng.uniform(0.3, 0.9))
        self.walk(ox * 2.0, oz * 2.0)
        self.go_home()

    def go_home(self):
        if not self.s.base:
            return
        bx, _, bz = self.s.base
        self.near(bx + self.rng.uniform(-3, 3), bz + (2.0 if self.s.player[2] > bz else -2.0), 0,
                  4.0 if self.s.player[2] > bz else -4.0)
        self.wait(self.rng.uniform(0.5, 2))

    def advert(self):
        if not self.s.adverts:
            return
        self.set_stick(0, 0)
        self.click(self.rng.choice(self.s.adverts))
        self.wait(self.rng.uniform(1, 8))  # an advert plays (or the offer is declined)

    # ---------------------------------------------------------------- the whole run
    def play(self):
        actions = [
            (24, self.wander), (8, self.jump), (4, lambda: self.toggled(self.s.run, "LeftShift")),
            (3, lambda: self.toggled(self.s.crouch, "C")), (5, self.look_around), (16, self.shop),
            (9, self.collect), (1, self.sell), (4, self.steal), (3, self.go_home), (4, self.advert),
            (1, lambda: self.click(self.s.skin)), (1, self.pause), (6, self.idle),
        ]
        total = sum(w for w, _ in actions)
        while self.t < self.end:
            r = self.rng.uniform(0, total)
            for w, action in actions:
                r -= w
                if r <= 0:
                    action()
                    break
            self.wait(self.rng.uniform(0.1, 1.0))
        self.set_stick(0, 0)
        self.t = max(self.t, self.end)
        self.line(quit=True)


def main(argv):
    if len(argv) != 4:
        sys.stderr.write("usage: monkey.py SCENE SECONDS SEED > replay.jsonl\n")
        return 2
    try:
        seconds, seed = float(argv[2]), int(argv[3])
        scene = Scene(argv[1])
    except (OSError, ValueError) as e:
        sys.stderr.write(f"monkey.py: {e}\n")
        return 2
    Monkey(scene, seconds, seed, sys.stdout).play()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
