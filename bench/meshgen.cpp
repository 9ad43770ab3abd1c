// Writes the benchmark torus in our two formats and in the formats other viewers read (Wavefront
// OBJ, binary STL, binary PLY and GLB), all with the same triangles in the same order.
// Usage: vidorama_meshgen TRIANGLES OUT_PREFIX   -> OUT_PREFIX.dat, .asc, .obj, .stl, .ply, .glb
#include "MeshGen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vidorama_meshgen TRIANGLES OUT_PREFIX\n");
        return 2;
    }
    const int triangles = std::atoi(argv[1]);
    const int nv = triangles >= 1000000 ? 500 : triangles >= 100000 ? 200 : 50;
    const int nu = triangles / (2 * nv);
    if (nu < 3) {
        std::fprintf(stderr, "vidorama_meshgen: at least %d triangles\n", 6 * nv);
        return 2;
    }
    const std::string prefix = argv[2];
    std::ofstream(prefix + ".dat", std::ios::binary) << TorusDat(nu, nv);
    std::ofstream(prefix + ".asc", std::ios::binary) << TorusAsc(nu, nv);
    WriteTorusModels(nu, nv, prefix);
    return 0;
}
