// Writes the benchmark torus in our two formats and in the formats other viewers read (Wavefront
// OBJ, binary STL, binary PLY and GLB), all with the same triangles in the same order.
// Usage: vidorama_meshgen TRIANGLES OUT_PREFIX   -> OUT_PREFIX.dat, .asc, .obj, .stl, .ply, .glb
//        and OUT_PREFIX-textured.glb (with a 2048 x 2048 texture)
#include "MeshGen.h"

#include <QBuffer>
#include <QImage>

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
    // A 2048 x 2048 texture of tiles and stripes, so that every part of the torus differs.
    QImage texture(2048, 2048, QImage::Format_RGB32);
    for (int y = 0; y < 2048; ++y) {
        auto* row = reinterpret_cast<QRgb*>(texture.scanLine(y));
        for (int x = 0; x < 2048; ++x) {
            const bool tile = ((x >> 7) + (y >> 7)) & 1;
            row[x] = tile ? qRgb(230, 200, 60 + (x >> 4)) : qRgb(40 + (y >> 4), 90, 170);
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    texture.save(&buffer, "PNG");
    WriteTexturedTorusGlb(nu, nv, prefix, png.toStdString());
    return 0;
}
