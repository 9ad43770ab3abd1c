#!/usr/bin/env python3
"""Regenerate the model-import fixtures in tests/import/ and tests/import/bad/.

Every model here is our own, written by this script. box.fbx and box.3ds are
converted from an OBJ written below with the `assimp export` command (from
assimp-utils); everything else is written byte by byte. The output is
deterministic (garbage bytes come from a fixed seed).

Usage:  python3 tests/import/make_fixtures.py      (from anywhere)
"""
import base64
import json
import os
import random
import struct
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
BAD = os.path.join(HERE, "bad")


def put(name, data, folder=HERE):
    path = os.path.join(folder, name)
    mode = "wb" if isinstance(data, (bytes, bytearray)) else "w"
    with open(path, mode) as f:
        f.write(data)
    return path


# ---------------------------------------------------------------- helpers

def box(x0, x1, y0, y1, z0, z1):
    """8 corners and 6 outward-facing CCW quads (0-based) of an axis box."""
    v = [(x0, y0, z0), (x1, y0, z0), (x1, y1, z0), (x0, y1, z0),
         (x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1)]
    q = [(0, 3, 2, 1),  # -z
         (4, 5, 6, 7),  # +z
         (0, 1, 5, 4),  # -y
         (3, 7, 6, 2),  # +y
         (0, 4, 7, 3),  # -x
         (1, 2, 6, 5)]  # +x
    return v, q


def fmt(x):
    return ("%.6g" % x)


def obj_of_boxes(boxes, header="", groups=None):
    """OBJ text for a list of boxes (each as from box())."""
    out = [header] if header else []
    base = 1
    for i, (v, q) in enumerate(boxes):
        if groups:
            out.append("g %s" % groups[i])
        out += ["v %s %s %s" % tuple(fmt(c) for c in p) for p in v]
        out += ["f " + " ".join(str(base + k) for k in f) for f in q]
        base += len(v)
    return "\n".join(out) + "\n"


def stl_binary(tris, header=b"", count=None):
    hdr = header.ljust(80, b"\0")[:80]
    n = len(tris) if count is None else count
    body = b""
    for a, b, c in tris:
        body += struct.pack("<3f", 0, 0, 0)
        body += struct.pack("<9f", *a, *b, *c)
        body += struct.pack("<H", 0)
    return hdr + struct.pack("<I", n) + body


TET_V = [(0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 0, 1)]
TET_F = [(0, 2, 1), (0, 1, 3), (0, 3, 2), (1, 2, 3)]  # outward CCW


def tet(offset=(0, 0, 0)):
    v = [tuple(p[i] + offset[i] for i in range(3)) for p in TET_V]
    return [(v[a], v[b], v[c]) for a, b, c in TET_F]


def stl_ascii_solid(name, tris):
    out = ["solid " + name]
    for a, b, c in tris:
        out.append("  facet normal 0 0 0")
        out.append("    outer loop")
        for p in (a, b, c):
            out.append("      vertex %s %s %s" % tuple(fmt(x) for x in p))
        out.append("    endloop")
        out.append("  endfacet")
    out.append("endsolid " + name)
    return "\n".join(out) + "\n"


def glb_container(json_obj, bin_data):
    js = json.dumps(json_obj, separators=(",", ":")).encode()
    js += b" " * (-len(js) % 4)
    bn = bin_data + b"\0" * (-len(bin_data) % 4)
    total = 12 + 8 + len(js) + 8 + len(bn)
    return (struct.pack("<4sII", b"glTF", 2, total)
            + struct.pack("<I4s", len(js), b"JSON") + js
            + struct.pack("<I4s", len(bn), b"BIN\0") + bn)


def data_uri(b):
    return "data:application/octet-stream;base64," + base64.b64encode(b).decode()


# ---------------------------------------------------------------- valid

def make_quads_obj():
    v, q = box(0, 1, 0, 1, 0, 1)
    normals = [(0, 0, -1), (0, 0, 1), (0, -1, 0), (0, 1, 0), (-1, 0, 0), (1, 0, 0)]
    out = ["# unit cube [0,1]^3 as 6 quads, faces as v/vt/vn, outward CCW winding.",
           "# missing.mtl does not exist on purpose: the loader must carry on without it.",
           "mtllib missing.mtl",
           "o cube"]
    out += ["v %d %d %d" % p for p in v]
    out += ["vt 0 0", "vt 1 0", "vt 1 1", "vt 0 1"]
    out += ["vn %d %d %d" % n for n in normals]
    for i, f in enumerate(q):
        if i == 0:
            out.append("usemtl red")
        if i == 3:
            out.append("usemtl blue")
        out.append("f " + " ".join("%d/%d/%d" % (a + 1, k + 1, i + 1) for k, a in enumerate(f)))
    put("quads.obj", "\n".join(out) + "\n")


def make_ngon_obj():
    import math
    out = ["# flat disc in z=0: ONE 16-corner face (radius 1, CCW seen from +z),",
           "# then triangles written with negative (relative) indices."]
    for i in range(16):
        a = 2 * math.pi * i / 16
        out.append("v %s %s 0" % (fmt(math.cos(a)), fmt(math.sin(a))))
    out.append("f " + " ".join(str(i + 1) for i in range(16)))
    out += ["# a separate triangle above the disc: -3 -2 -1 = the 3 vertices just above",
            "v 2 0 0", "v 3 0 0", "v 2 1 0",
            "f -3 -2 -1",
            "# a triangle reusing ring vertices 1 and 2 (-19, -18) and vertex 17 (-3)",
            "f -19 -18 -3"]
    put("ngon.obj", "\n".join(out) + "\n")


def make_lines_obj():
    put("lines.obj", "\n".join([
        "# wire pyramid: square base in z=0, apex at (0.5,0.5,1). Only v and l lines.",
        "v 0 0 0", "v 1 0 0", "v 1 1 0", "v 0 1 0", "v 0.5 0.5 1",
        "# closed polyline of 5 points around the base",
        "l 1 2 3 4 1",
        "l 1 5", "l 2 5", "l 3 5", "l 4 5"]) + "\n")


def make_points_obj():
    put("points.obj", "\n".join([
        "# 5 points, only v and p lines (one p with 3 points, two with 1).",
        "v 0 0 0", "v 1 0 0", "v 0 2 0", "v 0 0 3", "v 1 2 3",
        "p 1 2 3", "p 4", "p 5"]) + "\n")


def make_letter_f_obj():
    T = 0.2
    stem = box(0.0, T, 0.0, 0.2, 0.0, 1.0)       # full depth y in [0, 0.2]
    top = box(T, 0.7, 0.0, 0.1, 0.8, 1.0)        # arms half depth y in [0, 0.1]
    mid = box(T, 0.5, 0.0, 0.1, 0.4, 0.6)
    header = "\n".join([
        "# Capital letter F in relief, built from 3 closed boxes (outward CCW quads).",
        "# The letter lies in the x-z plane: the stem runs along +z (z = 0 bottom, z = 1 top),",
        "# both arms point toward +x (top arm x 0.2..0.7 at z 0.8..1.0, middle arm",
        "# x 0.2..0.5 at z 0.4..0.6). The letter's face is the plane y = 0 and the relief",
        "# goes toward +y: the stem is 0.2 deep (y 0..0.2), the arms only 0.1 deep (y 0..0.1),",
        "# so the front (y = 0) is flat and the back is stepped.",
        "# Reads as a normal 'F' when seen from -y looking toward +y with +z up",
        "# (then +x is to the right). Seen from +y it is mirrored.",
        "# No mirror symmetry in x, y or z.",
        "o F"])
    put("letter_f.obj", obj_of_boxes([stem, top, mid], header, ["stem", "arm_top", "arm_mid"]))


def letter_f_yup():
    """The letter F in relief as a y-up file has it: stem up +y, arms toward +x, its flat
    face the plane z = 0 toward +z (the front of a y-up model), relief toward -z."""
    T = 0.2
    return [box(0.0, T, 0.0, 1.0, -0.2, 0.0),     # stem, 0.2 deep
            box(T, 0.7, 0.8, 1.0, -0.1, 0.0),     # top arm, 0.1 deep
            box(T, 0.5, 0.4, 0.6, -0.1, 0.0)]     # middle arm


def to_zup(boxes):
    """The same object as a z-up file has it, its front toward -y: (x, y, z) -> (x, -z, y),
    a rotation, so every quad still faces out."""
    return [([(x, -z, y) for x, y, z in v], q) for v, q in boxes]


def merged(boxes):
    verts, quads = [], []
    for v, q in boxes:
        base = len(verts)
        verts += v
        quads += [tuple(base + i for i in f) for f in q]
    return verts, quads


def triangles(quads):
    return [t for a, b, c, d in quads for t in ((a, b, c), (a, c, d))]


def make_letter_f_formats(tmp):
    """The letter F in every format we read, each in its format's own up convention: every
    one must open upright, seen from its face, reading as an F (the stem on the left)."""
    yup = merged(letter_f_yup())
    zup = merged(to_zup(letter_f_yup()))
    head = "letter F in relief, its face toward the viewer of a %s-up file"
    put("letter_f_yup.obj", obj_of_boxes(letter_f_yup(), "# " + head % "y"))
    v, q = yup
    put("letter_f.ply", "\n".join(
        ["ply", "format ascii 1.0", "comment " + head % "y",
         "element vertex %d" % len(v), "property float x", "property float y",
         "property float z", "element face %d" % len(q),
         "property list uchar int vertex_indices", "end_header"]
        + ["%s %s %s" % tuple(fmt(c) for c in p) for p in v]
        + ["4 %d %d %d %d" % f for f in q]) + "\n")
    put("letter_f.off", "\n".join(
        ["OFF", "# " + head % "y", "%d %d 0" % (len(v), len(q))]
        + ["%s %s %s" % tuple(fmt(c) for c in p) for p in v]
        + ["4 %d %d %d %d" % f for f in q]) + "\n")
    zv, zq = zup
    put("letter_f.stl", stl_binary([tuple(zv[i] for i in t) for t in triangles(zq)],
                                   (head % "z").encode()))
    tris = triangles(q)
    pb = b"".join(struct.pack("<3f", *p) for p in v)
    ib = struct.pack("<%dH" % (3 * len(tris)), *(i for t in tris for i in t))
    binary = pb + ib
    j = {
        "asset": {"version": "2.0", "generator": "vidorama make_fixtures.py"},
        "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"name": "F", "mesh": 0}],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
        "accessors": [
            {"bufferView": 0, "componentType": 5126, "count": len(v), "type": "VEC3",
             "min": [0, 0, -0.2], "max": [0.7, 1, 0]},
            {"bufferView": 1, "componentType": 5123, "count": 3 * len(tris), "type": "SCALAR"}],
        "bufferViews": [
            {"buffer": 0, "byteOffset": 0, "byteLength": len(pb)},
            {"buffer": 0, "byteOffset": len(pb), "byteLength": len(ib)}],
        "buffers": [{"byteLength": len(binary)}],
    }
    put("letter_f.glb", glb_container(j, binary))
    j["buffers"][0]["uri"] = data_uri(binary)
    put("letter_f.gltf", json.dumps(j, indent=1) + "\n")
    put("letter_f_yup.dae", collada("Y_UP", v, tris))
    put("letter_f_zup.dae", collada("Z_UP", zv, triangles(zq)))
    # FBX and 3DS from the library's own writer: its FBX says y up; its 3DS is z up, as the
    # format is, and written from the z-up letter.
    for name, src_boxes, fmt_id in (("letter_f.fbx", letter_f_yup(), "fbx"),
                                    ("letter_f.3ds", to_zup(letter_f_yup()), "3ds")):
        src = os.path.join(tmp, "f.obj")
        with open(src, "w") as f:
            f.write(obj_of_boxes(src_boxes, "o F"))
        out = os.path.join(tmp, name)
        subprocess.run(["assimp", "export", src, out, "-f" + fmt_id], check=True,
                       stdout=subprocess.DEVNULL)
        with open(out, "rb") as f:
            data = f.read()
        put(name, fbx_rewrite_7400(data) if fmt_id == "fbx" else data)


def make_stl():
    # binary STL whose header starts with "solid " (allowed, still binary)
    put("solid_header.stl", stl_binary(tet(), b"solid binary file whose header starts with solid"))
    put("two_solids.stl", stl_ascii_solid("first", tet()) + stl_ascii_solid("second", tet((2, 0, 0))))


def make_bigendian_ply():
    # square pyramid: base quad (z=0) + 4 side triangles
    verts = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0.5, 0.5, 1)]
    faces = [(0, 3, 2, 1), (0, 1, 4), (1, 2, 4), (2, 3, 4), (3, 0, 4)]
    hdr = "\n".join([
        "ply", "format binary_big_endian 1.0",
        "comment square pyramid: 1 quad + 4 triangles, extra vertex properties",
        "element vertex %d" % len(verts),
        "property float x", "property float y", "property float z",
        "property float nx", "property float ny", "property float nz",
        "property uchar red", "property uchar green", "property uchar blue",
        "property float confidence",
        "element face %d" % len(faces),
        "property list uchar int vertex_indices",
        "end_header"]) + "\n"
    body = b""
    for i, p in enumerate(verts):
        body += struct.pack(">3f", *p) + struct.pack(">3f", 0, 0, 1)
        body += struct.pack(">3B", 50 * i, 255 - 50 * i, 128) + struct.pack(">f", 0.25 * i)
    for f in faces:
        body += struct.pack(">B", len(f)) + struct.pack(">%di" % len(f), *f)
    put("bigendian.ply", hdr.encode() + body)


def make_tristrips_ply():
    # strip 1: 6 vertices zig-zag along x at z=0 (4 triangles), -1 restart,
    # strip 2: 4 vertices at z=1 (2 triangles)
    v = [(0, 0, 0), (0, 1, 0), (1, 0, 0), (1, 1, 0), (2, 0, 0), (2, 1, 0),
         (0, 0, 1), (0, 1, 1), (1, 0, 1), (1, 1, 1)]
    strip = [0, 1, 2, 3, 4, 5, -1, 6, 7, 8, 9]
    out = ["ply", "format ascii 1.0",
           "comment two triangle strips in one list, separated by -1; no face element",
           "element vertex %d" % len(v),
           "property float x", "property float y", "property float z",
           "element tristrips 1",
           "property list int int vertex_indices",
           "end_header"]
    out += ["%d %d %d" % p for p in v]
    out.append("%d %s" % (len(strip), " ".join(map(str, strip))))
    put("tristrips.ply", "\n".join(out) + "\n")


def make_scan_ply():
    # 5x4 grid of range samples, vertices only, binary little endian
    pts = [(x * 0.1, y * 0.1, 0.02 * ((x * 7 + y * 3) % 5)) for y in range(4) for x in range(5)]
    hdr = "\n".join([
        "ply", "format binary_little_endian 1.0",
        "comment range scan: points only, no faces",
        "element vertex %d" % len(pts),
        "property float x", "property float y", "property float z",
        "property uchar intensity",
        "end_header"]) + "\n"
    body = b"".join(struct.pack("<3fB", *p, (i * 13) % 256) for i, p in enumerate(pts))
    put("scan.ply", hdr.encode() + body)


def gltf_multinode(uri):
    # one mesh: a 1 (x) by 2 (y) rectangle as 2 triangles, in z=0
    pos = [(0, 0, 0), (1, 0, 0), (1, 2, 0), (0, 2, 0)]
    idx = [0, 1, 2, 0, 2, 3]
    pb = b"".join(struct.pack("<3f", *p) for p in pos)
    ib = struct.pack("<6H", *idx)
    binary = pb + ib
    s = 0.7071067811865476
    j = {
        "asset": {"version": "2.0", "generator": "vidorama make_fixtures.py"},
        "scene": 0,
        "scenes": [{"nodes": [0]}],
        "nodes": [
            {"name": "root", "scale": [0.01, 0.01, 0.01], "children": [1, 2, 3]},
            {"name": "moved", "mesh": 0, "translation": [100, 0, 0]},
            {"name": "turned", "mesh": 0, "translation": [0, 100, 0],
             "rotation": [0, 0, s, s]},  # 90 degrees about +z (x, y, z, w)
            {"name": "scaled", "mesh": 0, "translation": [0, 0, 100], "scale": [2, 3, 4]},
        ],
        "meshes": [{"name": "rect", "primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
        "accessors": [
            {"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3",
             "min": [0, 0, 0], "max": [1, 2, 0]},
            {"bufferView": 1, "componentType": 5123, "count": 6, "type": "SCALAR"},
        ],
        "bufferViews": [
            {"buffer": 0, "byteOffset": 0, "byteLength": len(pb), "target": 34962},
            {"buffer": 0, "byteOffset": len(pb), "byteLength": len(ib), "target": 34963},
        ],
        "buffers": [{"byteLength": len(binary)}],
    }
    if uri:
        j["buffers"][0]["uri"] = uri
    return j, binary


def make_multinode():
    j, binary = gltf_multinode("multinode.bin")
    put("multinode.gltf", json.dumps(j, indent=1) + "\n")
    put("multinode.bin", binary)
    j, binary = gltf_multinode(None)
    put("multinode.glb", glb_container(j, binary))


def collada(up_axis, verts, tris):
    fl = " ".join(fmt(c) for p in verts for c in p)
    pl = " ".join(str(i) for t in tris for i in t)
    return """<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset>
    <unit name="centimeter" meter="0.01"/>
    <up_axis>%(up)s</up_axis>
  </asset>
  <library_geometries>
    <geometry id="shape" name="shape">
      <mesh>
        <source id="shape-pos">
          <float_array id="shape-pos-array" count="%(nf)d">%(fl)s</float_array>
          <technique_common>
            <accessor source="#shape-pos-array" count="%(nv)d" stride="3">
              <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
            </accessor>
          </technique_common>
        </source>
        <vertices id="shape-vtx"><input semantic="POSITION" source="#shape-pos"/></vertices>
        <triangles count="%(nt)d">
          <input semantic="VERTEX" source="#shape-vtx" offset="0"/>
          <p>%(pl)s</p>
        </triangles>
      </mesh>
    </geometry>
  </library_geometries>
  <library_visual_scenes>
    <visual_scene id="scene" name="scene">
      <node id="shape-node" name="shape-node">
        <instance_geometry url="#shape"/>
      </node>
    </visual_scene>
  </library_visual_scenes>
  <scene><instance_visual_scene url="#scene"/></scene>
</COLLADA>
""" % dict(up=up_axis, nf=3 * len(verts), fl=fl, nv=len(verts), nt=len(tris), pl=pl)


def make_collada():
    # The same physical object, authored once Y-up and once Z-up:
    # a tall box (1 x 3 x 1, tall along "up") with a small box stuck on its +x side
    # near the top and toward the back (Y-up: -z side; Z-up: +y side).
    # Units are centimetres (meter="0.01"): the tall box is 3 cm high.
    tall = box(0, 1, 0, 3, 0, 1)
    small = box(1, 1.5, 2, 2.5, 0, 0.5)
    verts, tris = [], []
    for v, q in (tall, small):
        base = len(verts)
        verts += v
        for a, b, c, d in q:
            tris += [(base + a, base + b, base + c), (base + a, base + c, base + d)]
    put("yup.dae", collada("Y_UP", verts, tris))
    # Y-up (x, y, z) -> Z-up (x, -z, y): a rotation, so winding stays outward.
    zverts = [(x, -z, y) for x, y, z in verts]
    put("zup.dae", collada("Z_UP", zverts, tris))


FBX_SIZES = {b"C": 1, b"Y": 2, b"I": 4, b"F": 4, b"L": 8, b"D": 8}


def fbx_props(props):
    """Split a binary FBX property block into (type, raw bytes) pairs (scalars and strings)."""
    out, i = [], 0
    while i < len(props):
        t = props[i:i + 1]
        if t in (b"S", b"R"):
            n = struct.unpack_from("<I", props, i + 1)[0]
            out.append((t, props[i:i + 5 + n]))
            i += 5 + n
        else:
            out.append((t, props[i:i + 1 + FBX_SIZES[t]]))
            i += 1 + FBX_SIZES[t]
    return out


def fbx_rewrite_7400(data, globals_=None, props_of=None):
    """Re-serialise a binary FBX as version 7400 (32-bit record offsets) with the
    13-byte NUL record after every nested block. assimp 5.2.5's own FBX exporter
    writes 7500 files without those NUL records, which its importer rejects
    ("block offset is out of range"). Timestamps are pinned so output is stable.
    globals_ maps GlobalSettings property names (b"UpAxis") to new int/float values;
    props_of(name, props), when given, gives each record's new property bytes."""
    assert data[:21] == b"Kaydara FBX Binary  \0"
    w64 = struct.unpack_from("<I", data, 23)[0] >= 7500
    hl = 25 if w64 else 13

    def parse(off, end):
        nodes = []
        while off < end:
            eo, np_, pl = struct.unpack_from("<QQQ" if w64 else "<III", data, off)
            nl = data[off + hl - 1]
            if eo == 0:  # NUL record: end of this block
                return nodes, off + hl
            name = data[off + hl:off + hl + nl]
            props = data[off + hl + nl:off + hl + nl + pl]
            kids, _ = parse(off + hl + nl + pl, eo)
            nodes.append((name, np_, props, kids))
            off = eo
        return nodes, off

    top, after = parse(27, len(data))
    stamp = {b"Year": 2000, b"Month": 1, b"Day": 1, b"Hour": 0, b"Minute": 0,
             b"Second": 0, b"Millisecond": 0}

    def emit(nodes, base, parent=b""):
        out = b""
        for name, np_, props, kids in nodes:
            # the exporter lists normal/UV/colour layers it never writes: keep the material one
            if parent == b"Layer" and name == b"LayerElement" and \
                    not any(b"LayerElementMaterial" in k[2] for k in kids):
                continue
            if parent == b"CreationTimeStamp" and name in stamp:
                props = b"I" + struct.pack("<i", stamp[name])
            if name == b"FBXVersion":
                props = b"I" + struct.pack("<i", 7400)
            if name == b"P" and globals_:
                ps = fbx_props(props)
                key = ps[0][1][5:]
                if key in globals_:
                    t = ps[-1][0]
                    val = struct.pack("<i" if t == b"I" else "<d", globals_[key])
                    props = b"".join(p for _, p in ps[:-1]) + t + val
            if props_of:
                props = props_of(name, props)
            if name == b"CreationTime" and props[:1] == b"S":
                props = b"S" + struct.pack("<I", 19) + b"2000-01-01 00:00:00"
            start = base + len(out)
            body = emit(kids, start + 13 + len(name) + len(props), name) if kids else b""
            if kids:
                body += b"\0" * 13
            eo = start + 13 + len(name) + len(props) + len(body)
            out += struct.pack("<IIIB", eo, np_, len(props), len(name)) + name + props + body
        return out

    body = emit(top, 27) + b"\0" * 13
    head = data[:23] + struct.pack("<I", 7400)
    # footer: id, 4 zero bytes, zero padding to 16-byte alignment, version, 120 zeros, magic
    foot_id = data[after:after + 16]
    magic = data[-16:]
    out = head + body + foot_id + b"\0" * 4
    out += b"\0" * (-len(out) % 16)
    return out + struct.pack("<I", 7400) + b"\0" * 120 + magic


def make_fbx_3ds(tmp):
    src = os.path.join(tmp, "box.obj")
    # box 1 (x) by 2 (y) by 3 (z), corner at the origin: axes are told apart by size
    with open(src, "w") as f:
        f.write(obj_of_boxes([box(0, 1, 0, 2, 0, 3)], "o box"))
    for name, fmt_id in (("box.fbx", "fbx"), ("box.3ds", "3ds")):
        out = os.path.join(tmp, name)
        subprocess.run(["assimp", "export", src, out, "-f" + fmt_id], check=True,
                       stdout=subprocess.DEVNULL)
        with open(out, "rb") as f:
            data = f.read()
        if fmt_id == "fbx":
            # the same box again, its GlobalSettings saying Z up, front -Y, unit = 1 m
            put("box_zup_m.fbx", fbx_rewrite_7400(data, {
                b"UpAxis": 2, b"UpAxisSign": 1, b"FrontAxis": 1, b"FrontAxisSign": -1,
                b"OriginalUpAxis": 2, b"UnitScaleFactor": 100.0, b"OriginalUnitScaleFactor": 100.0}))
            data = fbx_rewrite_7400(data)
        put(name, data)


def make_off():
    put("off.off", "\n".join([
        "OFF",
        "# a unit quad in z=0 and a triangle sharing its right edge",
        "5 2 0",
        "0 0 0", "1 0 0", "1 1 0", "0 1 0", "2 0.5 0",
        "4 0 1 2 3",
        "3 1 4 2"]) + "\n")


def tri_gltf(extra):
    """Minimal one-triangle glTF JSON, buffer embedded as data URI; `extra` patches it."""
    pos = struct.pack("<9f", 0, 0, 0, 1, 0, 0, 0, 1, 0)
    j = {
        "asset": {"version": "2.0"},
        "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],
        "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                       "min": [0, 0, 0], "max": [1, 1, 0]}],
        "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": len(pos)}],
        "buffers": [{"byteLength": len(pos), "uri": data_uri(pos)}],
    }
    extra(j)
    return json.dumps(j, indent=1) + "\n"


def make_compressed_gltf():
    def draco(j):
        fake = b"DRACO\x02\x02\x01\x01\x00\x00\x00"  # not a real draco stream
        j["extensionsUsed"] = ["KHR_draco_mesh_compression"]
        j["extensionsRequired"] = ["KHR_draco_mesh_compression"]
        j["buffers"] = [{"byteLength": len(fake), "uri": data_uri(fake)}]
        j["bufferViews"] = [{"buffer": 0, "byteOffset": 0, "byteLength": len(fake)}]
        del j["accessors"][0]["bufferView"]  # accessor data lives in the draco stream
        j["meshes"][0]["primitives"][0]["extensions"] = {
            "KHR_draco_mesh_compression": {"bufferView": 0, "attributes": {"POSITION": 0}}}

    def meshopt(j):
        fake = b"\xa0" + b"\x00" * 15  # not a real meshopt stream
        j["extensionsUsed"] = ["EXT_meshopt_compression"]
        j["extensionsRequired"] = ["EXT_meshopt_compression"]
        j["buffers"] = [
            {"byteLength": len(fake), "uri": data_uri(fake)},
            {"byteLength": 36, "extensions": {"EXT_meshopt_compression": {"fallback": True}}}]
        j["bufferViews"] = [{
            "buffer": 1, "byteOffset": 0, "byteLength": 36, "byteStride": 12,
            "extensions": {"EXT_meshopt_compression": {
                "buffer": 0, "byteOffset": 0, "byteLength": len(fake),
                "byteStride": 12, "count": 3, "mode": "ATTRIBUTES"}}}]

    put("draco.gltf", tri_gltf(draco))
    put("meshopt.gltf", tri_gltf(meshopt))


# ---------------------------------------------------------------- hostile

def make_bad():
    os.makedirs(BAD, exist_ok=True)
    tri3 = "v 0 0 0\nv 1 0 0\nv 0 1 0\n"

    # face indices beyond the vertices
    put("index_oob.obj", "# 3 vertices, face refers to vertex 99\n" + tri3 + "f 1 2 99\n", BAD)
    put("index_oob.ply", "\n".join([
        "ply", "format ascii 1.0", "comment 3 vertices, face refers to vertex 7",
        "element vertex 3", "property float x", "property float y", "property float z",
        "element face 1", "property list uchar int vertex_indices", "end_header",
        "0 0 0", "1 0 0", "0 1 0", "3 0 1 7"]) + "\n", BAD)
    put("index_oob.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 7\n", BAD)

    # binary STL with an absurd triangle count and 2 real triangles
    two = tet()[:2]
    put("count_2p31.stl", stl_binary(two, b"triangle count 2^31", 0x80000000), BAD)
    put("count_ffffffff.stl", stl_binary(two, b"triangle count 0xffffffff", 0xFFFFFFFF), BAD)

    # PLY claiming 2e9 vertices with 3 present (ascii and binary)
    hdr2e9 = lambda f: "\n".join([
        "ply", "format %s 1.0" % f, "comment element vertex claims 2e9, 3 present",
        "element vertex 2000000000", "property float x", "property float y", "property float z",
        "element face 1", "property list uchar int vertex_indices", "end_header"]) + "\n"
    put("vertex_count_2e9.ply", hdr2e9("ascii") + "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", BAD)
    put("vertex_count_2e9_bin.ply", hdr2e9("binary_little_endian").encode()
        + struct.pack("<9f", 0, 0, 0, 1, 0, 0, 0, 1, 0) + struct.pack("<B3i", 3, 0, 1, 2), BAD)

    # glTF accessor count 1e9 on a 36-byte buffer
    def huge_count(j):
        j["accessors"][0]["count"] = 1000000000
    put("accessor_count_1e9.gltf", tri_gltf(huge_count), BAD)

    # glTF buffer byteLength larger than the .bin file
    def long_buffer(j):
        j["buffers"] = [{"byteLength": 1000000, "uri": "short_buffer.bin"}]
    put("buffer_too_long.gltf", tri_gltf(long_buffer), BAD)
    put("short_buffer.bin", struct.pack("<9f", 0, 0, 0, 1, 0, 0, 0, 1, 0), BAD)

    # GLB whose JSON chunk length runs past the end of the file
    j, binary = gltf_multinode(None)
    glb = bytearray(glb_container(j, binary))
    struct.pack_into("<I", glb, 12, 0x7FFFFFF0)
    put("chunk_overrun.glb", bytes(glb), BAD)

    # truncated files of each format
    def cut(src, name, frac=0.5, at=None):
        with open(os.path.join(HERE, src), "rb") as f:
            data = f.read()
        put(name, data[:at if at is not None else int(len(data) * frac)], BAD)

    put("truncated.obj", tri3 + "f 1 2", BAD)  # ends mid face line, no newline
    put("truncated_binary.stl", stl_binary(tet(), b"4 triangles promised, 1.5 present")[:84 + 75], BAD)
    cut("bigendian.ply", "truncated_binary.ply", frac=0.75)
    cut("multinode.glb", "truncated.glb", frac=0.6)
    cut("box.3ds", "truncated.3ds")
    cut("box.fbx", "truncated.fbx")
    cut("yup.dae", "truncated.dae")

    # NaN, inf and 1e39 (beyond float range) coordinates
    put("nan_inf.obj", "\n".join([
        "# NaN, inf, -inf and 1e39 (overflows float) coordinates",
        "v nan 0 0", "v 1 inf 0", "v 0 1 -inf", "v 1e39 1 1", "v 0 0 0",
        "f 1 2 3", "f 3 4 5"]) + "\n", BAD)
    put("nan_inf.ply", "\n".join([
        "ply", "format ascii 1.0", "comment NaN, inf and 1e39 coordinates",
        "element vertex 4", "property float x", "property float y", "property float z",
        "element face 2", "property list uchar int vertex_indices", "end_header",
        "nan 0 0", "1 inf 0", "0 1 -inf", "1e39 1 1",
        "3 0 1 2", "3 1 2 3"]) + "\n", BAD)

    # empty files
    for ext in ("obj", "stl", "ply", "glb", "dae", "fbx", "3ds", "off"):
        put("empty." + ext, b"", BAD)

    # vertices, no faces
    put("verts_only.obj", "# vertices only, no faces, lines or points\n" + tri3, BAD)

    # XML entity expansion bomb in a Collada file
    ents = ['  <!ENTITY lol "lol">']
    for i in range(1, 10):
        prev = "lol" if i == 1 else "lol%d" % (i - 1)
        ents.append('  <!ENTITY lol%d "%s">' % (i, ("&%s;" % prev) * 10))
    put("billion_laughs.dae", "\n".join([
        '<?xml version="1.0" encoding="utf-8"?>',
        "<!DOCTYPE COLLADA [", *ents, "]>",
        '<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">',
        "  <asset><contributor><author>&lol9;</author></contributor>",
        "    <unit meter=\"1\"/><up_axis>Y_UP</up_axis></asset>",
        "  <library_visual_scenes><visual_scene id=\"s\" name=\"&lol9;\">"
        "<node id=\"n\" name=\"&lol9;\"/></visual_scene></library_visual_scenes>",
        '  <scene><instance_visual_scene url="#s"/></scene>',
        "</COLLADA>"]) + "\n", BAD)

    # plain garbage bytes (fixed seed) under every extension
    junk = bytes(random.Random(20240611).getrandbits(8) for _ in range(1024))
    for ext in ("obj", "stl", "ply", "gltf", "glb", "3ds", "dae", "fbx", "off"):
        put("garbage." + ext, junk, BAD)


def make_hostile():
    """Small files that ask a reader or the library for far more than they hold: each must
    end as a message naming the file, within the memory and time limits."""
    # glTF: one accessor of 10,000 positions placed by 3,000 primitives (30 million vertices
    # from 120 kB), and a mesh placed by 3,000 nodes.
    n = 10000
    pos = b"".join(struct.pack("<3f", i % 100, i // 100, (i * 7) % 13) for i in range(n))
    def gltf(prims, nodes):
        return {
            "asset": {"version": "2.0", "generator": "vidorama make_fixtures.py"},
            "scene": 0, "scenes": [{"nodes": list(range(nodes))}],
            "nodes": [{"mesh": 0, "translation": [i, 0, 0]} for i in range(nodes)],
            "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}] * prims}],
            "accessors": [{"bufferView": 0, "componentType": 5126, "count": n, "type": "VEC3"}],
            "bufferViews": [{"buffer": 0, "byteLength": len(pos)}],
            "buffers": [{"byteLength": len(pos)}]}
    put("shared_accessor_3000.glb", glb_container(gltf(3000, 1), pos), BAD)
    put("shared_mesh_3000_nodes.glb", glb_container(gltf(1, 3000), pos), BAD)
    # A count no integer holds.
    j = gltf(1, 1)
    j["accessors"][0]["count"] = 1e80
    put("accessor_count_1e80.glb", glb_container(j, pos), BAD)

    # FBX: a zlib-packed vertex array that claims 536,870,910 doubles (4 GB) in a few bytes.
    import zlib
    with open(os.path.join(HERE, "box.fbx"), "rb") as f:
        box_fbx = f.read()
    def claim(name, props):
        if name != b"Vertices":
            return props
        packed = zlib.compress(struct.pack("<24d", *range(24)))
        return b"d" + struct.pack("<III", 536870910, 1, len(packed)) + packed
    put("zlib_claims_4gb.fbx", fbx_rewrite_7400(box_fbx, props_of=claim), BAD)

    # Collada: an index past 2^31, which the library would wrap to another vertex; a stray
    # byte among the indices; nodes that each place the one before twice (2^30 copies).
    with open(os.path.join(HERE, "yup.dae")) as f:
        dae = f.read()
    at = dae.index("<p>") + 3
    put("index_2p31.dae", dae[:at] + "2147483648" + dae[at + 1:], BAD)
    put("stray_byte_in_p.dae", dae[:at] + "0 3 x " + dae[at:], BAD)
    nodes = ['<node id="n0"><instance_geometry url="#shape"/></node>']
    for k in range(1, 31):
        nodes.append('<node id="n%d"><instance_node url="#n%d"/><instance_node url="#n%d"/>'
                     '</node>' % (k, k - 1, k - 1))
    lib = "<library_nodes>" + "".join(nodes) + "</library_nodes>"
    doubling = dae.replace("<library_visual_scenes>", lib + "<library_visual_scenes>")
    doubling = doubling.replace('<instance_geometry url="#shape"/>\n      </node>',
                                '<instance_node url="#n30"/>\n      </node>', 1)
    put("doubling_instance_nodes.dae", doubling, BAD)

    # PLY: a negative index, reported as the file has it.
    put("index_negative.ply", "\n".join([
        "ply", "format ascii 1.0", "comment a face naming vertex -5",
        "element vertex 3", "property float x", "property float y", "property float z",
        "element face 1", "property list uchar int vertex_indices", "end_header",
        "0 0 0", "1 0 0", "0 1 0", "3 0 1 -5"]) + "\n", BAD)


def main():
    os.makedirs(HERE, exist_ok=True)
    make_quads_obj()
    make_ngon_obj()
    make_lines_obj()
    make_points_obj()
    make_letter_f_obj()
    make_stl()
    make_bigendian_ply()
    make_tristrips_ply()
    make_scan_ply()
    make_multinode()
    make_collada()
    with tempfile.TemporaryDirectory() as tmp:
        make_fbx_3ds(tmp)
        make_letter_f_formats(tmp)
    make_off()
    make_compressed_gltf()
    make_bad()
    make_hostile()


if __name__ == "__main__":
    main()
