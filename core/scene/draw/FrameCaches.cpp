// The drawing's storage a scene keeps, made when first needed and deleted with the model.
#include "scene/draw/FrameCaches.h"

void FrameCachesDelete::operator()(FrameCaches* caches) const {
    delete caches;
}

FrameCaches& CScena::Frames() {
    if (!m_frames)
        m_frames.reset(new FrameCaches);
    return *m_frames;
}

void CScena::PrepareSides() {
    CurveCache& curves = Frames().Curves();
    if (!curves.Built())
        curves.Build(*this);
}

bool CScena::SidesPrepared() const {
    return m_frames && m_frames->curves && m_frames->curves->Built();
}
