// Generated torus meshes in both scene formats, for benchmarks and scale tests.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

// A torus of 2 * nu * nv triangles, outward normals, written as a .dat surface model.
inline std::string TorusDat(int nu, int nv) {
    std::string s = "1\n" + std::to_string(nu * nv) + " " + std::to_string(2 * nu * nv) + "\n";
    char line[128];
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            const double u = 2 * M_PI * i / nu, v = 2 * M_PI * j / nv;
            std::snprintf(line, sizeof line, "%.4f %.4f %.4f\n", (3 + std::cos(v)) * std::cos(u),
                          (3 + std::cos(v)) * std::sin(u), std::sin(v));
            s += line;
        }
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            const int a = i * nv + j + 1, b = ((i + 1) % nu) * nv + j + 1;
            const int c = ((i + 1) % nu) * nv + (j + 1) % nv + 1, d = i * nv + (j + 1) % nv + 1;
            std::snprintf(line, sizeof line, "%d %d %d\n%d %d %d\n", a, b, c, a, c, d);
            s += line;
        }
    return s;
}

// The same torus in the fixed layout of a 3D Studio ASCII export; with `extraHeader` one more
// header line moves everything down a line, so only the reading by content can read it.
inline std::string TorusAsc(int nu, int nv, bool extraHeader = false) {
    std::string s = "Ambient light color: Red=0.3 Green=0.3 Blue=0.3\n\nNamed object: \"Torus\"\n";
    if (extraHeader)
        s.insert(0, "Solid background color: Red=0 Green=0 Blue=0\n");
    s += "Tri-mesh, Vertices: " + std::to_string(nu * nv) +
         "     Faces: " + std::to_string(2 * nu * nv) + "\nVertex list:\n";
    char line[256];
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            const double u = 2 * M_PI * i / nu, v = 2 * M_PI * j / nv;
            std::snprintf(line, sizeof line, "Vertex %d:  X: %.4f     Y: %.4f     Z: %.4f\n",
                          i * nv + j, (3 + std::cos(v)) * std::cos(u),
                          (3 + std::cos(v)) * std::sin(u), std::sin(v));
            s += line;
        }
    s += "Face list:\n";
    int f = 0;
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            const int a = i * nv + j, b = ((i + 1) % nu) * nv + j;
            const int c = ((i + 1) % nu) * nv + (j + 1) % nv, d = i * nv + (j + 1) % nv;
            std::snprintf(line, sizeof line,
                          "Face %d:    A:%d B:%d C:%d AB:1 BC:1 CA:0\nSmoothing:  1\n"
                          "Face %d:    A:%d B:%d C:%d AB:0 BC:1 CA:1\nSmoothing:  1\n",
                          f, a, b, c, f + 1, a, c, d);
            f += 2;
            s += line;
        }
    return s;
}
