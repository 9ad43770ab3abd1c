// Curved sides for a whole frame at once. A mesh's faces share their sides, and the points
// along a side are the same whichever face it is walked for (only reversed), so each side is
// subdivided once per frame, the sides split between two threads. The result is exactly what
// subdividing every face's own chain gives.
#pragma once

#include "scene/Curve.h"
#include "scene/Scena.h"

#include <cstdint>
#include <vector>

class CurveCache {
public:
    // Segments of the scene: every distinct side of its faces, or its edges. Built once.
    void Build(const CScena& scene);
    bool Built() const { return m_built; }

    // Subdivides the sides of `faces` (each distinct side once) under `transform`.
    void ComputeFaces(const CScena& scene, const std::vector<const Face*>& faces,
                      const CViewTransform& transform);
    // Subdivides every edge of a line model.
    void ComputeEdges(const CScena& scene, const CViewTransform& transform);

    // A list for the caller to gather the faces of a frame in, kept between frames.
    std::vector<const Face*>& Faces() { return m_faces; }

    // The closed chain of a face, c0 ... c0, cut after `capacity` points; returns the count.
    int FacePoints(const CScena& scene, const Face& face, CPoint* buffer, int capacity) const;
    // Makes the chains of all faces in Faces() at once, on two threads, each cut after
    // `capacity` points (after ComputeFaces), or just their corners; Polygon(k) is then the
    // polygon of the k-th of those faces.
    void AssembleFaces(const CScena& scene, int capacity);
    void AssembleCorners();
    const CPoint* Polygon(std::size_t k, int& count) const {
        const Chain& c = m_polygons[k];
        count = static_cast<int>(c.count);
        return m_polygonPoints[c.part].data() + c.start;
    }
    // The interior points of edge `index` of a line model.
    void EdgeInterior(std::size_t index, const CPoint*& points, int& count) const;

    // The side table itself, for drawings that trace sides their own way: four entries per
    // face (in block order), each a segment, with kSideReversed set where the face walks it
    // from its second end to its first, or kNoFaceSide past a triangle's third side.
    static constexpr std::uint32_t kSideReversed = 0x80000000u;
    static constexpr std::uint32_t kNoFaceSide = 0xFFFFFFFFu;
    const std::vector<std::uint32_t>& FaceSides() const { return m_faceSides; }
    const std::vector<std::pair<const Vertex*, const Vertex*>>& Segments() const { return m_ends; }

private:
    struct Chain {
        std::uint32_t part = 0;  // which thread's points
        std::uint32_t start = 0; // first point in that list
        std::uint32_t count = 0;
    };
    void Compute(const std::vector<std::uint32_t>& segments, const CViewTransform& transform);

    bool m_built = false;
    std::vector<std::uint32_t> m_faceSides; // 4 per face: segment | reversed bit
    std::vector<std::pair<const Vertex*, const Vertex*>> m_ends; // per segment
    std::vector<std::uint32_t> m_stamp; // frame that needed the segment last
    std::uint32_t m_frame = 0;
    std::vector<Chain> m_chains;      // per segment
    std::vector<CPoint> m_points[2];  // per thread
    LevelSubdivider m_subdividers[2]; // per thread
    std::vector<LevelSubdivider::Ends> m_chunkEnds[2];
    std::vector<std::uint32_t> m_chunkCounts[2];
    std::vector<std::uint32_t> m_needed;
    std::vector<const Face*> m_faces;
    std::vector<Chain> m_polygons;          // per face of m_faces
    std::vector<CPoint> m_polygonPoints[2]; // per thread
};
