// The golden frames: each a name, the renderer's command line after the scene, and the scene.
// The golden tests compare them with tests/golden/<name>.svg; the reference switch's test
// draws each both ways.
#pragma once

namespace {

struct Golden {
    const char* name;
    const char* args; // the renderer's command line after the scene, without -o
    const char* scene;
};

const Golden kGoldens[] = {
    {"dom_default", "", "data/dom.dat"},
    {"dom_fisheye_wire_lens", "--projection 3 --model 1 --yaw 0.7 --pitch 1.2 --overlay lens",
     "data/dom.dat"},
    {"drot_cylinder_overlays",
     "--projection 1 --overlay aim --overlay readout --overlay lens --background 1 --colour 2",
     "data/dom-drot.dat"},
    {"kocka_equal_area_light",
     "--projection 4 --light 5 --colour 0 --background 1 --size 640x480 --yaw -0.4 --pitch 1.9",
     "data/kocka.asc"},
    {"dom_inside_orthographic",
     "--projection 5 --distance 10 --aim 0,0,300 --light 3 --colour 3 --size 333x211",
     "data/dom.dat"},
    {"dom_orthographic_near",
     "--projection 5 --distance 700 --aim 0,0,300 --yaw 0.3 --pitch 1.4 --light 3 --colour 3 "
     "--zoom 250",
     "data/dom.dat"},
    {"dom_vertical_behind",
     "--projection 2 --yaw 3.5 --distance 1500 --zoom 120 --roll 0.3 --overlay aim",
     "data/dom.dat"},
    {"dom_linear_light6_closeup",
     "--distance 300 --yaw -0.5 --pitch 1.3 --light 6 --colour 2 --overlay readout",
     "data/dom.dat"},
    // The panoramas: the whole sphere across the width, the house from outside, cut by the
    // seam behind the camera, from inside, with the roof as a floor around the camera and the
    // base as a ceiling over it; the stereographic view from outside, inside and above.
    {"dom_equirect_outside", "--projection 6 --size 512x256 --overlay lens", "data/dom.dat"},
    {"dom_equirect_seam", "--projection 6 --size 512x256 --aim 0,-2000,300 --overlay aim",
     "data/dom.dat"},
    {"dom_equirect_inside_wire",
     "--projection 6 --size 512x256 --aim 0,0,300 --distance 10 "
     "--model 1 --yaw 0.3",
     "data/dom.dat"},
    {"dom_equirect_roof_floor",
     "--projection 6 --size 512x256 --aim 100,50,1400 --distance 10 "
     "--light 5",
     "data/dom.dat"},
    {"dom_equirect_base_ceiling",
     "--projection 6 --size 512x256 --aim 0,0,-300 --distance 10 "
     "--light 6 --background 1 --colour 3",
     "data/dom.dat"},
    // A calibrated fisheye: stretched, off centre and distorted.
    {"dom_fisheye_lens_calibrated",
     "--lens kb:180,170,390.5,310.2,0.08,-0.03,0.01,-0.002 --yaw 0.5 --pitch 1.3", "data/dom.dat"},
    {"dom_stereographic_outside", "--projection 7 --zoom 100 --overlay lens --size 400x300",
     "data/dom.dat"},
    {"dom_stereographic_inside_wire",
     "--projection 7 --aim 0,0,300 --distance 10 --model 1 "
     "--zoom 60 --pitch 0.2 --overlay lens --size 400x400",
     "data/dom.dat"},
    {"dom_stereographic_roof_ring",
     "--projection 7 --aim 100,50,1400 --distance 10 --pitch 0 "
     "--zoom 40 --overlay lens --size 400x400",
     "data/dom.dat"},
    // Models of other programs, at their start view (framed): quads drawn without a diagonal, a
    // 16-gon cut into triangles, a glTF node tree, a y-up Collada file standing up, a file of
    // lines, the letter F as a right-handed camera sees it from its face, at the start view.
    {"quads_obj_wire", "--model 1 --yaw 0.5 --pitch 1.1 --size 320x240", "tests/import/quads.obj"},
    {"ngon_obj_fisheye", "--projection 3 --pitch 0.9 --model 1 --size 320x240",
     "tests/import/ngon.obj"},
    {"multinode_gltf", "--model 1 --yaw 0.6 --pitch 1.2 --frame --size 640x480",
     "tests/import/multinode.gltf"},
    {"yup_dae_cylinder", "--projection 1 --yaw 0.8 --size 320x240", "tests/import/yup.dae"},
    {"lines_obj_equal_area", "--projection 4 --size 320x240", "tests/import/lines.obj"},
    {"letter_f_front", "--size 240x240", "tests/import/letter_f_yup.obj"},
};

// Frames of models in their own look, as PNG: textures, vertex colours and materials in the
// linear, fisheye and whole-sphere kinds.
const Golden kLookGoldens[] = {
    {"look_checker_cube_linear", "--yaw 0.6 --pitch 1.1 --size 240x180",
     "tests/import/checker_cube.glb"},
    {"look_checker_cube_fisheye", "--projection 3 --yaw 0.6 --pitch 1.1 --size 240x180 --light 1",
     "tests/import/checker_cube.glb"},
    {"look_checker_cube_equirect",
     "--projection 6 --size 360x180 --aim 0,0,0 --distance 10 --light 3 --samples 9",
     "tests/import/checker_cube.glb"},
    {"look_pyramid_ply_linear", "--yaw 0.7 --pitch 1.1 --size 200x150",
     "tests/import/look_pyramid.ply"},
    {"look_pyramid_ply_fisheye", "--projection 3 --yaw 0.7 --pitch 1.1 --size 200x150 --light 5",
     "tests/import/look_pyramid.ply"},
    {"look_pyramid_ply_equirect",
     "--projection 6 --size 300x150 --aim 0,0,0 --distance 10 --background 1",
     "tests/import/look_pyramid.ply"},
    {"look_materials_obj_linear", "--yaw 0.7 --pitch 1.1 --size 200x150 --samples 16",
     "tests/import/look_materials.obj"},
    {"look_materials_obj_fisheye", "--projection 3 --yaw -0.7 --pitch 1.9 --size 200x150",
     "tests/import/look_materials.obj"},
    {"look_materials_obj_equirect",
     "--projection 6 --size 300x150 --aim 0,0,0 --distance 10 --light 2",
     "tests/import/look_materials.obj"},
};

} // namespace
