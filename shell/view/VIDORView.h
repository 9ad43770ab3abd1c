// The view: holds the camera state, owns the scene and the control dialogs, paints frames
// and turns mouse drags into camera moves.
#pragma once

#include "dialogs/ControlDialog.h"
#include "platform/Afx.h"
#include "scene/Scena.h"
#include "transform/CameraState.h"
#include "view/DrawFrame.h"

#include <QImage>

class CVIDORDoc;
class QTimer;
class CDlgScena;
class CDlgObjektiv;
class CDlgKamPol;
class CDlgKamNam;

// Gives the document the view's scene, as every paint does (defined with the document, which
// the view knows by its framework base alone).
void HandSceneToDocument(CDocument* document, CScena* scene);

extern int g_bLeftDrag;
extern int g_bRightDrag;
extern int g_nLastX;
extern int g_nLastY;
extern CDlgScena* g_pDlgScena;
extern CDlgObjektiv* g_pDlgObjektiv;
extern CDlgKamPol* g_pDlgKamPol;
extern CDlgKamNam* g_pDlgKamNam;

class CVIDORView : public CView, public ControlTarget {
public:
    CVIDORView();
    ~CVIDORView() override;

    CVIDORDoc* GetDocument() const;
    bool Create(QWidget* parent) override;
    void OnDraw(CDC* pDC) override;
    // Draws a frame at once with the size recorded by the last paint.
    void Redraw() override;
    CameraState& Camera() override { return m_camera; }
    CScena& Scene() override { return *m_pScena; }
    void OnUpdate(long hint) override;
    // Frames the scene from where the camera looks (the command and its keys).
    void OnZaramovat();
    // Asks for a file name and saves the picture the view shows there; false when nothing
    // was written.
    bool OnUlozitObrazok();
    // Writes the picture the view shows to `path` as PNG or JPEG (by its ending), replacing
    // an existing file only by a whole new one. On failure `error` says why.
    bool SavePicture(const QString& path, QString& error);

    // The last frame drawn, as shown in the window.
    const QImage& Frame() const { return m_frame; }

    CameraState m_camera;
    // The projection kind a new view starts with (the window's --projection).
    static int s_startProjection;
    CScena* m_pScena;
    FrameBrushes m_brushes; // the two background brushes every frame paints with
    int m_nFramesDrawn = 0; // frames drawn since the view was made

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    QSize sizeHint() const override { return QSize(801, 601); }

private:
    void ShowControlDialog(unsigned command);
    void OnPomoc();

    // Puts a newly opened model at its start view, once the view's size is known.
    void TakePendingStartView(int width, int height);

    QImage m_frame;
    bool m_frameFromRedraw = false; // the next paint only shows what Redraw drew
    bool m_bStartViewPending = false;
    // A pan drags the aim point: where the drag started, and the aim there.
    bool m_bPanning = false;
    QPoint m_panFrom;
    Vertex m_panAim{};
    int m_wheelEighths = 0; // wheel movement not yet a whole notch
    // The model's own look draws one sample a pixel while the camera moves, and every sample
    // once it has rested this long.
    QTimer* m_rest = nullptr;
};
