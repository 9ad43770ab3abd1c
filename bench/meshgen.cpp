// Writes the benchmark torus in our two formats and as Wavefront OBJ (for other viewers).
// Usage: vidorama_meshgen TRIANGLES OUT_PREFIX   -> OUT_PREFIX.dat, .asc, .obj
#include "MeshGen.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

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
    std::ofstream obj(prefix + ".obj", std::ios::binary);
    char line[128];
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            const double u = 2 * M_PI * i / nu, v = 2 * M_PI * j / nv;
            std::snprintf(line, sizeof line, "v %.4f %.4f %.4f\n", (3 + std::cos(v)) * std::cos(u),
                          (3 + std::cos(v)) * std::sin(u), std::sin(v));
            obj << line;
        }
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            const int a = i * nv + j + 1, b = ((i + 1) % nu) * nv + j + 1;
            const int c = ((i + 1) % nu) * nv + (j + 1) % nv + 1, d = i * nv + (j + 1) % nv + 1;
            std::snprintf(line, sizeof line, "f %d %d %d\nf %d %d %d\n", a, b, c, a, c, d);
            obj << line;
        }
    return 0;
}
