#!/usr/bin/env python3
"""Regenerate the fixtures of a model's own look in tests/import/.

Every file is our own, written byte by byte by this script (no other program
is needed), and the output is deterministic:

  look_pyramid.ply        a square pyramid, text PLY, a distinct colour per
                          vertex (uchar) and a colour on its base
  look_materials.obj      a box, three materials, texture coordinates and
  look_materials.mtl      normals; one material maps "look checker.png"
  look checker.png        (a name with a space, as real libraries have)
  look_material.dae       two triangles with a diffuse colour and texture
                          coordinates, read by the library

It also writes seeds for the import fuzz target in fuzz/corpus/import/: the
OBJ and PLY above behind the byte that picks their reader, and a mesh with
every part of the look as the import process encodes it.

Usage:  python3 tests/import/make_material_fixtures.py  (from anywhere)
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "..", "..", "fuzz", "corpus", "import")


def put(name, data):
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


# A square pyramid: base at y = 0, apex on +y; the base's corners and the
# apex each have their own colour, and the base polygon is grey.
PYRAMID_VERTICES = [
    ((-1, 0, -1), (255, 0, 0)),
    ((1, 0, -1), (0, 255, 0)),
    ((1, 0, 1), (0, 0, 255)),
    ((-1, 0, 1), (255, 255, 0)),
    ((0, 2, 0), (255, 255, 255)),
]
PYRAMID_FACES = [((0, 1, 2, 3), (128, 128, 128)), ((0, 4, 1), (255, 255, 255)),
                 ((1, 4, 2), (255, 255, 255)), ((2, 4, 3), (255, 255, 255)),
                 ((3, 4, 0), (255, 255, 255))]


def make_pyramid_ply():
    out = ["ply", "format ascii 1.0", "comment vertex and face colours",
           "element vertex %d" % len(PYRAMID_VERTICES),
           "property float x", "property float y", "property float z",
           "property uchar red", "property uchar green", "property uchar blue",
           "element face %d" % len(PYRAMID_FACES),
           "property list uchar int vertex_indices",
           "property uchar red", "property uchar green", "property uchar blue",
           "end_header"]
    for p, c in PYRAMID_VERTICES:
        out.append("%g %g %g %d %d %d" % (p + c))
    for f, c in PYRAMID_FACES:
        out.append("%d %s %d %d %d" % ((len(f), " ".join(map(str, f))) + c))
    put("look_pyramid.ply", "\n".join(out) + "\n")


def png(width, height, rgba_rows):
    """A PNG of 8-bit RGBA rows (each a bytes of 4 * width)."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    raw = b"".join(b"\0" + row for row in rgba_rows)
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def make_checker_png():
    # 8 x 8, cells of 2 x 2: black at the top left, white beside it.
    rows = []
    for y in range(8):
        row = b""
        for x in range(8):
            row += b"\xff\xff\xff\xff" if (x // 2 + y // 2) % 2 else b"\x00\x00\x00\xff"
        rows.append(row)
    put("look checker.png", png(8, 8, rows))


def make_materials_obj():
    # A unit box whose faces take three materials: red on -z and +z, mid
    # grey (sRGB 0.5, linear 0.214) on the sides, the checker on -y and +y.
    # Each face has its own texture coordinates and normal, so positions are
    # shared by corners that differ: the reader makes vertices of them.
    mtl = """# materials of look_materials.obj
newmtl red
Kd 1 0 0
d 1

newmtl grey
Kd 0.5 0.5 0.5
illum 2

newmtl checker
Kd 1 1 1
map_Kd -s 1 1 1 -bm 2 look checker.png
"""
    put("look_materials.mtl", mtl)
    v = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0),
         (0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1)]
    faces = [("red", (0, 3, 2, 1), (0, 0, -1)), ("red", (4, 5, 6, 7), (0, 0, 1)),
             ("checker", (0, 1, 5, 4), (0, -1, 0)), ("checker", (3, 7, 6, 2), (0, 1, 0)),
             ("grey", (0, 4, 7, 3), (-1, 0, 0)), ("grey", (1, 2, 6, 5), (1, 0, 0))]
    out = ["# a box with three materials", "mtllib look_materials.mtl"]
    out += ["v %d %d %d" % p for p in v]
    # OBJ's v grows upward: (0, 1) is the image's top left corner.
    out += ["vt 0 1", "vt 1 1", "vt 1 0", "vt 0 0"]
    out += ["vn %d %d %d" % n for _, _, n in faces]
    current = None
    for i, (material, corners, _) in enumerate(faces):
        if material != current:
            out.append("usemtl " + material)
            current = material
        out.append("f " + " ".join("%d/%d/%d" % (c + 1, k + 1, i + 1)
                                   for k, c in enumerate(corners)))
    put("look_materials.obj", "\n".join(out) + "\n")


def make_material_dae():
    # Two triangles of a unit square in the xy plane with texture coordinates
    # (u, v) = (x, y): the first of diffuse colour (0.8, 0.4, 0.2), the second
    # textured with the checker, clamped to its edges.
    put("look_material.dae", """<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><unit name="meter" meter="1"/><up_axis>Y_UP</up_axis></asset>
  <library_images>
    <image id="checker-image"><init_from>look%20checker.png</init_from></image>
  </library_images>
  <library_effects>
    <effect id="paint-effect">
      <profile_COMMON>
        <technique sid="common">
          <lambert><diffuse><color>0.8 0.4 0.2 1</color></diffuse></lambert>
        </technique>
      </profile_COMMON>
    </effect>
    <effect id="checker-effect">
      <profile_COMMON>
        <newparam sid="checker-surface">
          <surface type="2D"><init_from>checker-image</init_from></surface>
        </newparam>
        <newparam sid="checker-sampler">
          <sampler2D><source>checker-surface</source>
            <wrap_s>CLAMP</wrap_s><wrap_t>CLAMP</wrap_t></sampler2D>
        </newparam>
        <technique sid="common">
          <lambert><diffuse><texture texture="checker-sampler" texcoord="UVSET0">
            <extra><technique profile="MAYA">
              <wrapU>FALSE</wrapU><wrapV>FALSE</wrapV>
            </technique></extra>
          </texture></diffuse></lambert>
        </technique>
      </profile_COMMON>
    </effect>
  </library_effects>
  <library_materials>
    <material id="paint" name="paint"><instance_effect url="#paint-effect"/></material>
    <material id="checker" name="checker"><instance_effect url="#checker-effect"/></material>
  </library_materials>
  <library_geometries>
    <geometry id="square" name="square">
      <mesh>
        <source id="square-pos">
          <float_array id="square-pos-array" count="12">0 0 0 1 0 0 1 1 0 0 1 0</float_array>
          <technique_common>
            <accessor source="#square-pos-array" count="4" stride="3">
              <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
            </accessor>
          </technique_common>
        </source>
        <source id="square-uv">
          <float_array id="square-uv-array" count="8">0 0 1 0 1 1 0 1</float_array>
          <technique_common>
            <accessor source="#square-uv-array" count="4" stride="2">
              <param name="S" type="float"/><param name="T" type="float"/>
            </accessor>
          </technique_common>
        </source>
        <vertices id="square-vtx"><input semantic="POSITION" source="#square-pos"/></vertices>
        <triangles count="1" material="paint-symbol">
          <input semantic="VERTEX" source="#square-vtx" offset="0"/>
          <input semantic="TEXCOORD" source="#square-uv" offset="1" set="0"/>
          <p>0 0 1 1 2 2</p>
        </triangles>
        <triangles count="1" material="checker-symbol">
          <input semantic="VERTEX" source="#square-vtx" offset="0"/>
          <input semantic="TEXCOORD" source="#square-uv" offset="1" set="0"/>
          <p>0 0 2 2 3 3</p>
        </triangles>
      </mesh>
    </geometry>
  </library_geometries>
  <library_visual_scenes>
    <visual_scene id="scene" name="scene">
      <node id="square-node" name="square-node">
        <instance_geometry url="#square">
          <bind_material><technique_common>
            <instance_material symbol="paint-symbol" target="#paint"/>
            <instance_material symbol="checker-symbol" target="#checker">
              <bind_vertex_input semantic="UVSET0" input_semantic="TEXCOORD" input_set="0"/>
            </instance_material>
          </technique_common></bind_material>
        </instance_geometry>
      </node>
    </visual_scene>
  </library_visual_scenes>
  <scene><instance_visual_scene url="#scene"/></scene>
</COLLADA>
""")


def encoded_look_mesh():
    """A quad and a triangle with every part of the look, as EncodeMesh writes
    it (little-endian, counts as 64-bit)."""
    def array(fmt, values):
        return struct.pack("<Q", len(values)) + struct.pack("<%d%s" % (len(values), fmt), *values)

    def text(t):
        b = t.encode("utf-8")
        return struct.pack("<Q", len(b)) + b
    out = struct.pack("<I", 0x564D5348) + text("seed")
    out += struct.pack("<IQccd", 1, 0, b"y", b"\0", 0.0)
    out += array("f", [0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0])  # positions
    out += array("I", [4, 3]) + array("I", [0, 1, 2, 3, 0, 2, 3]) + array("I", [0, 1])
    out += array("f", [0, 0, 1, 0, 1, 1, 0, 1])  # uvs
    out += array("B", list(range(16)))  # colours
    out += array("f", [0, 0, 1] * 3 + [0, 0, 0])  # normals
    out += array("i", [1, -1])  # faceMaterials
    out += array("B", [255, 0, 0, 255, 0, 255, 0, 128])  # faceColours
    out += struct.pack("<Q", 2)
    out += text("plain") + struct.pack("<4fiBf", 1, 1, 1, 1, -1, 0, 0.5)
    out += text("painted") + struct.pack("<4fiBf", 0.5, 0.25, 0.125, 0.75, 1, 2, 0.3)
    out += struct.pack("<Q", 2)
    out += text("wood.png") + text("wood.png") + text("") + struct.pack("<IIBB", 0, 0, 2, 0)
    out += text("*0") + text("") + text("\x01\x02\x03\x04\x05\x06\x07\x08")
    out += struct.pack("<IIBB", 2, 1, 0, 1)
    out += struct.pack("<Q", 1) + text("knižnica materiálov „x.mtl“ chýba")
    return out


def make_fuzz_seeds():
    def seed(name, picker, data):
        with open(os.path.join(CORPUS, name), "wb") as f:
            f.write(bytes([picker]) + data)
    with open(os.path.join(HERE, "look_materials.obj"), "rb") as f:
        seed("obj-look_materials.obj", 0, f.read())
    with open(os.path.join(HERE, "look_pyramid.ply"), "rb") as f:
        seed("ply-look_pyramid.ply", 2, f.read())
    seed("mesh-look", 4, encoded_look_mesh())


if __name__ == "__main__":
    make_pyramid_ply()
    make_checker_png()
    make_materials_obj()
    make_material_dae()
    make_fuzz_seeds()
