#!/usr/bin/env python3
"""Regenerate the fixtures of a model's look (materials, textures, vertex colours) in
tests/import/.

Every file is our own, written byte by byte here, the PNG images too; the output is
deterministic. It lives beside make_fixtures.py, whose FBX and 3DS files need the library's
exporter: these need nothing but Python.

Usage:  python3 tests/import/make_look_fixtures.py      (from anywhere)
"""
import base64
import json
import struct
import zlib

from make_fixtures import glb_container, put

RED = (255, 0, 0, 255)
WHITE = (255, 255, 255, 255)


def png(width, height, texel):
    """An RGBA8 PNG of texel(x, y), row 0 at the top."""
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    rows = b"".join(b"\0" + b"".join(bytes(texel(x, y)) for x in range(width))
                    for y in range(height))
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9))
            + chunk(b"IEND", b""))


def checker(x, y):
    """8 x 8 texels in cells of 2 x 2, red in the top left corner."""
    return RED if (x // 2 + y // 2) % 2 == 0 else WHITE


def pad4(b):
    return b + b"\0" * (-len(b) % 4)


class Buffer:
    """One binary buffer and the views and accessors over it."""
    def __init__(self):
        self.data = b""
        self.views = []
        self.accessors = []

    def view(self, b):
        self.data = pad4(self.data)
        self.views.append({"buffer": 0, "byteOffset": len(self.data), "byteLength": len(b)})
        self.data += b
        return len(self.views) - 1

    def accessor(self, fmt, values, component, kind, normalized=False, **extra):
        flat = [c for v in values for c in (v if isinstance(v, (tuple, list)) else (v,))]
        a = {"bufferView": self.view(struct.pack("<%d%s" % (len(flat), fmt), *flat)),
             "componentType": component, "count": len(values), "type": kind}
        if normalized:
            a["normalized"] = True
        a.update(extra)
        self.accessors.append(a)
        return len(self.accessors) - 1


def make_checker_cube():
    """A unit cube, y up, each face its own four vertices with the whole checker on it,
    upright: the face's top left corner (seen from outside) at texture coordinate (0, 0)."""
    # Each face: its outward normal and its corners bottom left, bottom right, top right,
    # top left as seen from outside (counter-clockwise).
    faces = [
        ((0, 0, 1), [(0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1)]),   # front +z
        ((0, 0, -1), [(1, 0, 0), (0, 0, 0), (0, 1, 0), (1, 1, 0)]),  # back -z
        ((1, 0, 0), [(1, 0, 1), (1, 0, 0), (1, 1, 0), (1, 1, 1)]),   # right +x
        ((-1, 0, 0), [(0, 0, 0), (0, 0, 1), (0, 1, 1), (0, 1, 0)]),  # left -x
        ((0, 1, 0), [(0, 1, 1), (1, 1, 1), (1, 1, 0), (0, 1, 0)]),   # top +y
        ((0, -1, 0), [(0, 0, 0), (1, 0, 0), (1, 0, 1), (0, 0, 1)]),  # bottom -y
    ]
    corner_uv = [(0, 1), (1, 1), (1, 0), (0, 0)]
    pos, nrm, uv, idx = [], [], [], []
    for n, corners in faces:
        base = len(pos)
        pos += corners
        nrm += [n] * 4
        uv += corner_uv
        idx += [base, base + 1, base + 2, base, base + 2, base + 3]
    b = Buffer()
    p = b.accessor("f", pos, 5126, "VEC3", min=[0, 0, 0], max=[1, 1, 1])
    nr = b.accessor("f", nrm, 5126, "VEC3")
    t = b.accessor("f", uv, 5126, "VEC2")
    ix = b.accessor("H", idx, 5123, "SCALAR")
    image = b.view(png(8, 8, checker))
    j = {
        "asset": {"version": "2.0", "generator": "vidorama make_look_fixtures.py"},
        "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"name": "cube", "mesh": 0}],
        "meshes": [{"primitives": [{"attributes": {"POSITION": p, "NORMAL": nr,
                                                   "TEXCOORD_0": t},
                                    "indices": ix, "material": 0}]}],
        "materials": [{"name": "checker", "alphaMode": "MASK", "alphaCutoff": 0.25,
                       "pbrMetallicRoughness": {"baseColorFactor": [1, 1, 1, 1],
                                                "baseColorTexture": {"index": 0},
                                                "metallicFactor": 0}}],
        "textures": [{"sampler": 0, "source": 0}],
        "samplers": [{"wrapS": 33071, "wrapT": 33648, "magFilter": 9728}],
        "images": [{"bufferView": image, "mimeType": "image/png"}],
        "accessors": b.accessors, "bufferViews": b.views,
        "buffers": [{"byteLength": len(pad4(b.data))}],
    }
    put("checker_cube.glb", glb_container(j, pad4(b.data)))


def make_colours():
    """Three triangles of one mesh: the first plain, the second with 8-bit colours and a
    texture in a data URI, the third with float colours and no alpha. The colours are linear,
    as glTF has them."""
    b = Buffer()
    tri = lambda x: [(x, 0, 0), (x + 1, 0, 0), (x, 1, 0)]
    plain = b.accessor("f", tri(0), 5126, "VEC3")
    second = b.accessor("f", tri(2), 5126, "VEC3")
    rgba8 = b.accessor("B", [(0, 128, 255, 128), (255, 255, 255, 255), (1, 2, 3, 0)], 5121,
                       "VEC4", normalized=True)
    uv = b.accessor("f", [(0, 0), (1, 0), (0, 1)], 5126, "VEC2")
    third = b.accessor("f", tri(4), 5126, "VEC3")
    rgb = b.accessor("f", [(0.5, 0.2, 0.001), (0.0031308, 1.5, -1), (0.214, 0.0, 1.0)], 5126,
                     "VEC3")
    tex = png(2, 2, lambda x, y: [RED, (0, 255, 0, 255), (0, 0, 255, 255), WHITE][2 * y + x])
    j = {
        "asset": {"version": "2.0", "generator": "vidorama make_look_fixtures.py"},
        "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
        "meshes": [{"primitives": [
            {"attributes": {"POSITION": plain}},
            {"attributes": {"POSITION": second, "COLOR_0": rgba8, "TEXCOORD_0": uv},
             "material": 0},
            {"attributes": {"POSITION": third, "COLOR_0": rgb}}]}],
        "materials": [{"name": "tinted", "alphaMode": "BLEND",
                       "pbrMetallicRoughness": {"baseColorFactor": [0.5, 0.25, 1, 0.75],
                                                "baseColorTexture": {"index": 0}}}],
        "textures": [{"source": 0}],
        "images": [{"uri": "data:image/png;base64," + base64.b64encode(tex).decode()}],
        "accessors": b.accessors, "bufferViews": b.views,
        "buffers": [{"byteLength": len(b.data),
                     "uri": "data:application/octet-stream;base64,"
                            + base64.b64encode(b.data).decode()}],
    }
    put("colours.gltf", json.dumps(j, indent=1) + "\n")


def main():
    make_checker_cube()
    make_colours()


if __name__ == "__main__":
    main()
