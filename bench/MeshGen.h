// Generated torus meshes in both scene formats, for benchmarks and scale tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

// A torus of 2 * nu * nv triangles, outward normals, written as a .dat surface model.
inline std::string TorusDat(int nu, int nv) {
    // The counts come before the data: with nu = 4 and nv = 3 this line reads "12 24", two
    // triangles for each of the 12 grid cells.
    std::string s = "1\n" + std::to_string(nu * nv) + " " + std::to_string(2 * nu * nv) + "\n";
    char line[128];
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            // u runs round the ring of radius 3 and v round the tube of radius 1, so x and y stay
            // within -4..4 and z within -1..1. Multiplying by M_PI first keeps the division by nu
            // out of integer arithmetic.
            const double u = 2 * M_PI * i / nu, v = 2 * M_PI * j / nv;
            std::snprintf(line, sizeof line, "%.4f %.4f %.4f\n", (3 + std::cos(v)) * std::cos(u),
                          (3 + std::cos(v)) * std::sin(u), std::sin(v));
            s += line;
        }
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            // Corner numbers start at 1 and follow the order in which the vertices were written.
            // The remainders close the torus: with nu = 4 and nv = 3, the last cell (i = 3, j = 2)
            // gives a = 12, b = 3, c = 1, d = 10.
            const int a = i * nv + j + 1, b = ((i + 1) % nu) * nv + j + 1;
            const int c = ((i + 1) % nu) * nv + (j + 1) % nv + 1, d = i * nv + (j + 1) % nv + 1;
            // Both triangles share the diagonal a-c and run counter-clockwise seen from outside;
            // swapping two corners would turn a normal inward.
            std::snprintf(line, sizeof line, "%d %d %d\n%d %d %d\n", a, b, c, a, c, d);
            s += line;
        }
    return s;
}

// The same torus in the fixed layout of a 3D Studio ASCII export; with `extraHeader` one more
// header line moves everything down a line, so only the reading by content can read it.
inline std::string TorusAsc(int nu, int nv, bool extraHeader = false) {
    std::string s = "Ambient light color: Red=0.3 Green=0.3 Blue=0.3\n\nNamed object: \"Torus\"\n";
    // Inserted at the very front, so every later line moves down by one while the mesh data stays
    // the same.
    if (extraHeader)
        s.insert(0, "Solid background color: Red=0 Green=0 Blue=0\n");
    s += "Tri-mesh, Vertices: " + std::to_string(nu * nv) +
         "     Faces: " + std::to_string(2 * nu * nv) + "\nVertex list:\n";
    char line[256];
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            const double u = 2 * M_PI * i / nu, v = 2 * M_PI * j / nv;
            // The number written is the vertex's place in the list, counted from 0, and the face
            // list below refers to it.
            std::snprintf(line, sizeof line, "Vertex %d:  X: %.4f     Y: %.4f     Z: %.4f\n",
                          i * nv + j, (3 + std::cos(v)) * std::cos(u),
                          (3 + std::cos(v)) * std::sin(u), std::sin(v));
            s += line;
        }
    s += "Face list:\n";
    int f = 0;
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            // The same cells and wrapping as in TorusDat, but without the added 1, because the
            // vertices here are numbered from 0.
            const int a = i * nv + j, b = ((i + 1) % nu) * nv + j;
            const int c = ((i + 1) % nu) * nv + (j + 1) % nv, d = i * nv + (j + 1) % nv;
            // The flag 0 falls on the diagonal a-c in both faces: it is side CA of the first and
            // side AB of the second. The fixed text takes 96 characters and eight numbers of up to
            // ten digits add 80, so the buffer holds the pair.
            std::snprintf(line, sizeof line,
                          "Face %d:    A:%d B:%d C:%d AB:1 BC:1 CA:0\nSmoothing:  1\n"
                          "Face %d:    A:%d B:%d C:%d AB:0 BC:1 CA:1\nSmoothing:  1\n",
                          f, a, b, c, f + 1, a, c, d);
            // Each cell writes faces f and f + 1, so stepping by two keeps the numbers
            // consecutive.
            f += 2;
            s += line;
        }
    return s;
}

// The same torus as Wavefront OBJ, binary STL, binary PLY and GLB (prefix.obj, .stl, .ply,
// .glb), with the same triangles in the same order and the coordinates the text files round
// to, so that every reader should give the same scene.
inline void WriteTorusModels(int nu, int nv, const std::string& prefix) {
    std::ofstream obj(prefix + ".obj", std::ios::binary);
    char line[128];
    std::vector<float> positions; // as the text files round them
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            const double u = 2 * M_PI * i / nu, v = 2 * M_PI * j / nv;
            // The text is formatted once, written to the OBJ and then parsed back, so the binary
            // files hold the rounded coordinates and not the exact ones.
            std::snprintf(line, sizeof line, "%.4f %.4f %.4f", (3 + std::cos(v)) * std::cos(u),
                          (3 + std::cos(v)) * std::sin(u), std::sin(v));
            obj << "v " << line << "\n";
            float x, y, z;
            std::sscanf(line, "%f %f %f", &x, &y, &z);
            // Three floats a vertex without gaps, so vertex k starts at positions[3 * k]; the
            // writers below rely on it.
            positions.insert(positions.end(), {x, y, z});
        }
    std::vector<std::uint32_t> corners; // 0-based, three a triangle
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            const int a = i * nv + j + 1, b = ((i + 1) % nu) * nv + j + 1;
            const int c = ((i + 1) % nu) * nv + (j + 1) % nv + 1, d = i * nv + (j + 1) % nv + 1;
            std::snprintf(line, sizeof line, "f %d %d %d\nf %d %d %d\n", a, b, c, a, c, d);
            obj << line;
            // OBJ counts vertices from 1, while this list also serves the binary files and indexes
            // positions, hence k - 1.
            for (const int k : {a, b, c, a, c, d})
                corners.push_back(static_cast<std::uint32_t>(k - 1));
        }
    // Copies memory as it stands, without swapping bytes. STL, this PLY and GLB are little-endian,
    // so the machine writing them must be too.
    const auto put = [](std::ofstream& out, const void* p, std::size_t n) {
        out.write(static_cast<const char*>(p), static_cast<std::streamsize>(n));
    };
    // Exactly 32 bits wide, because its four bytes go straight into the STL as the triangle count.
    const auto count = static_cast<std::uint32_t>(corners.size() / 3);

    std::ofstream stl(prefix + ".stl", std::ios::binary);
    // A binary STL starts with 80 free bytes. Blanks keep it from beginning with "solid", the word
    // that opens a text STL.
    stl << std::string(80, ' ');
    put(stl, &count, 4);
    for (std::uint32_t t = 0; t < count; ++t) {
        // A zero normal leaves the facet's direction to the order of its corners.
        const float normal[3] = {0, 0, 0};
        put(stl, normal, 12);
        // STL has no shared vertices, so each corner's coordinates are written out again: corners
        // gives the vertex, and three times that is the place of its x.
        for (int k = 0; k < 3; ++k)
            put(stl, &positions[3 * corners[3 * t + k]], 12);
        // The two attribute bytes complete the 50-byte record: 12 for the normal, 36 for the
        // corners and 2 here. Without them every later triangle would be read from the wrong
        // place.
        stl << std::string(2, '\0');
    }

    std::ofstream ply(prefix + ".ply", std::ios::binary);
    // The raw data begins right after the newline of end_header, so nothing may be written in
    // between, and the two counts must match what follows.
    ply << "ply\nformat binary_little_endian 1.0\nelement vertex " << positions.size() / 3
        << "\nproperty float x\nproperty float y\nproperty float z\nelement face " << count
        << "\nproperty list uchar int vertex_indices\nend_header\n";
    put(ply, positions.data(), positions.size() * 4);
    // A face takes 13 bytes: one for the corner count 3, then three 4-byte indices as the header's
    // list property declares.
    for (std::uint32_t t = 0; t < count; ++t) {
        ply << static_cast<char>(3);
        put(ply, &corners[3 * t], 12);
    }

    // GLB: one mesh, positions and 32-bit indices in one buffer.
    const std::size_t posBytes = positions.size() * 4, idxBytes = corners.size() * 4;
    // glTF requires the bounds of the POSITION accessor. The starting values lie far outside the
    // torus, so the first vertex replaces them; i % 3 picks the axis.
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (std::size_t i = 0; i < positions.size(); ++i) {
        lo[i % 3] = std::min(lo[i % 3], positions[i]);
        hi[i % 3] = std::max(hi[i % 3], positions[i]);
    }
    char json[2048];
    // The arguments must follow the order of the placeholders. With nu = 4 and nv = 3 there are
    // 144 bytes of positions and 288 of indices: the buffer is 432 long, the second view starts at
    // 144, and the counts are 12 and 72. Six digits from %g are enough for coordinates of four
    // decimals up to 4.
    std::snprintf(json, sizeof json,
                  "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],"
                  "\"nodes\":[{\"mesh\":0}],\"meshes\":[{\"primitives\":[{\"attributes\":"
                  "{\"POSITION\":0},\"indices\":1}]}],\"buffers\":[{\"byteLength\":%zu}],"
                  "\"bufferViews\":[{\"buffer\":0,\"byteLength\":%zu},{\"buffer\":0,"
                  "\"byteOffset\":%zu,\"byteLength\":%zu}],\"accessors\":[{\"bufferView\":0,"
                  "\"componentType\":5126,\"count\":%zu,\"type\":\"VEC3\",\"min\":[%g,%g,%g],"
                  "\"max\":[%g,%g,%g]},{\"bufferView\":1,\"componentType\":5125,\"count\":%zu,"
                  "\"type\":\"SCALAR\"}]}",
                  posBytes + idxBytes, posBytes, posBytes, idxBytes, positions.size() / 3,
                  double(lo[0]), double(lo[1]), double(lo[2]), double(hi[0]), double(hi[1]),
                  double(hi[2]), corners.size());
    std::string text = json;
    // GLB chunks end on a multiple of four bytes, and JSON is padded with blanks: 401 characters
    // become 404. The chunk length and total below are taken after this.
    text.resize((text.size() + 3) / 4 * 4, ' ');
    // The total covers the whole file: this 12-byte header, two 8-byte chunk headers and both
    // contents. For 600 bytes of JSON and 432 of data it is 1060.
    const std::uint32_t header[3] = {
        0x46546C67, 2, static_cast<std::uint32_t>(12 + 8 + text.size() + 8 + posBytes + idxBytes)};
    const std::uint32_t jsonChunk[2] = {static_cast<std::uint32_t>(text.size()), 0x4E4F534A};
    const std::uint32_t binChunk[2] = {static_cast<std::uint32_t>(posBytes + idxBytes), 0x004E4942};
    std::ofstream glb(prefix + ".glb", std::ios::binary);
    put(glb, header, 12);
    put(glb, jsonChunk, 8);
    glb << text;
    put(glb, binChunk, 8);
    // Positions go before indices, because the second buffer view starts at posBytes.
    put(glb, positions.data(), posBytes);
    put(glb, corners.data(), idxBytes);
}

// The torus as GLB with texture coordinates and an embedded PNG texture of `side` pixels a
// side (prefix-textured.glb): the model an end-to-end frame of the model's own look reads.
// `png` is the encoded image.
inline void WriteTexturedTorusGlb(int nu, int nv, const std::string& prefix,
                                  const std::string& png) {
    std::vector<float> data; // positions, then texture coordinates
    std::vector<float> uvs;
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    // One more row and column of vertices than the torus has, so that the texture's seam
    // gets its own coordinates.
    for (int i = 0; i <= nu; ++i)
        for (int j = 0; j <= nv; ++j) {
            const double u = 2 * M_PI * i / nu, v = 2 * M_PI * j / nv;
            // Kept at float precision without the rounding to four decimals, so these vertices can
            // differ slightly from those of WriteTorusModels.
            const float p[3] = {float((3 + std::cos(v)) * std::cos(u)),
                                float((3 + std::cos(v)) * std::sin(u)), float(std::sin(v))};
            for (int k = 0; k < 3; ++k) {
                data.push_back(p[k]);
                lo[k] = std::min(lo[k], p[k]);
                hi[k] = std::max(hi[k], p[k]);
            }
            // The first coordinate runs from 0 to 4 round the ring, so a repeating texture appears
            // four times there and once round the tube. The last row needs the value 4 where the
            // first has 0, though both lie at the same place.
            uvs.insert(uvs.end(), {float(4.0 * i / nu), float(double(j) / nv)});
        }
    std::vector<std::uint32_t> corners;
    // A row holds nv + 1 vertices and nothing wraps, since the seam has its own. With nu = 4 and
    // nv = 3, at(4, 3) is 19, the last of 20.
    const auto at = [nv](int i, int j) { return static_cast<std::uint32_t>(i * (nv + 1) + j); };
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j)
            for (const std::uint32_t k : {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j),
                                          at(i + 1, j + 1), at(i, j + 1)})
                corners.push_back(k);
    const std::size_t vertices = data.size() / 3;
    const std::size_t posBytes = data.size() * 4, uvBytes = uvs.size() * 4,
                      idxBytes = corners.size() * 4;
    // The image follows the three arrays. Their elements are all 4 bytes wide, so the offset is a
    // multiple of four: 240 + 160 + 288 = 688 for nu = 4 and nv = 3.
    const std::size_t imageOffset = posBytes + uvBytes + idxBytes;
    std::string image = png;
    // Pads a copy, because the image view below states the unpadded png.size() while the buffer
    // length includes the padding.
    image.resize((image.size() + 3) / 4 * 4, '\0');
    char json[4096];
    // The views lie end to end as positions, texture coordinates, indices and image, each offset
    // being the sum of the sizes before it. Positions and texture coordinates share one vertex
    // count, as attributes of one primitive must. The empty sampler leaves wrapping at glTF's
    // default, which repeats.
    std::snprintf(json, sizeof json,
                  "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],"
                  "\"nodes\":[{\"mesh\":0}],\"meshes\":[{\"primitives\":[{\"attributes\":"
                  "{\"POSITION\":0,\"TEXCOORD_0\":1},\"indices\":2,\"material\":0}]}],"
                  "\"materials\":[{\"pbrMetallicRoughness\":{\"baseColorTexture\":{\"index\":0}}}],"
                  "\"textures\":[{\"source\":0,\"sampler\":0}],\"samplers\":[{}],"
                  "\"images\":[{\"bufferView\":3,\"mimeType\":\"image/png\"}],"
                  "\"buffers\":[{\"byteLength\":%zu}],"
                  "\"bufferViews\":[{\"buffer\":0,\"byteLength\":%zu},"
                  "{\"buffer\":0,\"byteOffset\":%zu,\"byteLength\":%zu},"
                  "{\"buffer\":0,\"byteOffset\":%zu,\"byteLength\":%zu},"
                  "{\"buffer\":0,\"byteOffset\":%zu,\"byteLength\":%zu}],"
                  "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":%zu,"
                  "\"type\":\"VEC3\",\"min\":[%g,%g,%g],\"max\":[%g,%g,%g]},"
                  "{\"bufferView\":1,\"componentType\":5126,\"count\":%zu,\"type\":\"VEC2\"},"
                  "{\"bufferView\":2,\"componentType\":5125,\"count\":%zu,\"type\":\"SCALAR\"}]}",
                  imageOffset + image.size(), posBytes, posBytes, uvBytes, posBytes + uvBytes,
                  idxBytes, imageOffset, png.size(), vertices, double(lo[0]), double(lo[1]),
                  double(lo[2]), double(hi[0]), double(hi[1]), double(hi[2]), vertices,
                  corners.size());
    std::string text = json;
    text.resize((text.size() + 3) / 4 * 4, ' ');
    const std::size_t bin = imageOffset + image.size();
    const std::uint32_t header[3] = {0x46546C67, 2,
                                     static_cast<std::uint32_t>(12 + 8 + text.size() + 8 + bin)};
    const std::uint32_t jsonChunk[2] = {static_cast<std::uint32_t>(text.size()), 0x4E4F534A};
    const std::uint32_t binChunk[2] = {static_cast<std::uint32_t>(bin), 0x004E4942};
    std::ofstream glb(prefix + "-textured.glb", std::ios::binary);
    const auto put = [&glb](const void* p, std::size_t n) {
        glb.write(static_cast<const char*>(p), static_cast<std::streamsize>(n));
    };
    put(header, 12);
    put(jsonChunk, 8);
    glb << text;
    put(binChunk, 8);
    // These four writes must keep the order of the buffer views, or the offsets in the JSON would
    // point into the wrong array.
    put(data.data(), posBytes);
    put(uvs.data(), uvBytes);
    put(corners.data(), idxBytes);
    glb << image;
}
