// The document: opens scene files into the scene the view owns. It stores nothing.
#pragma once

#include "platform/Afx.h"
#include "scene/Scena.h"

class CVIDORDoc : public CDocument {
public:
    bool OnNewDocument() override;
    bool OnOpenDocument(const QString& path) override;

    CScena* m_pScena = nullptr; // the view's scene, not owned
};
