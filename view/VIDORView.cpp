// The view: painting, mouse drags, and the commands that show the control and help dialogs.
#include "view/VIDORView.h"

#include "view/CameraMoves.h"

#include "app/VIDORDoc.h"
#include "dialogs/Dlg_kam_nam.h"
#include "dialogs/Dlg_kam_pol.h"
#include "dialogs/Dlg_objektiv.h"
#include "dialogs/Dlg_pomoc.h"
#include "dialogs/Dlg_scena.h"
#include "frame/Resource.h"
#include "platform/RasterSurface.h"
#include "transform/Numeric.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>

int g_bLeftDrag = 0;
int g_bRightDrag = 0;
int g_nLastX = 0;
int g_nLastY = 0;
CDlgScena* g_pDlgScena = nullptr;
CDlgObjektiv* g_pDlgObjektiv = nullptr;
CDlgKamPol* g_pDlgKamPol = nullptr;
CDlgKamNam* g_pDlgKamNam = nullptr;

namespace {

// "dom.dat" is read from the current directory. When it cannot be opened there, the copy
// installed with the program stands in, so a program started from a desktop menu shows the
// house instead of an error.
std::string DefaultScenePath() {
    const QString local = QStringLiteral("dom.dat");
    if (QFileInfo(local).isFile() && QFileInfo(local).isReadable())
        return "dom.dat";
    const QString exeDir = QCoreApplication::applicationDirPath();
    const QStringList candidates = {
        exeDir + QStringLiteral("/dom.dat"),
        exeDir + QStringLiteral("/../share/vidorama/dom.dat"),
        QStringLiteral(VIDORAMA_DATA_DIR "/dom.dat"),
        QStringLiteral(VIDORAMA_SOURCE_DATA_DIR "/dom.dat"),
    };
    for (const QString& c : candidates)
        if (QFileInfo(c).isFile() && QFileInfo(c).isReadable())
            return c.toStdString();
    return "dom.dat";
}

bool AimOverlay() {
    return g_pDlgKamNam && g_pDlgKamNam->m_bVisible;
}
bool Readout() {
    return g_pDlgKamPol && g_pDlgKamPol->m_bVisible;
}
bool LensOutline() {
    return g_pDlgObjektiv && g_pDlgObjektiv->m_bVisible;
}

} // namespace

int CVIDORView::s_startProjection = PK_LINEAR;

CVIDORView::CVIDORView() : m_pScena(new CScena) {
    m_camera.m_nProjection = s_startProjection;
    m_pScena->LoadDat(DefaultScenePath().c_str());
    g_pDlgScena = new CDlgScena;
    g_pDlgObjektiv = new CDlgObjektiv;
    g_pDlgKamPol = new CDlgKamPol;
    g_pDlgKamNam = new CDlgKamNam;

    setMouseTracking(true); // moves without a button only record the position
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    OnCommand(ID_OBJEKTIV, [this] { ShowControlDialog(ID_OBJEKTIV); });
    OnCommand(ID_SCENA, [this] { ShowControlDialog(ID_SCENA); });
    OnCommand(ID_POLOHA_KAMERY, [this] { ShowControlDialog(ID_POLOHA_KAMERY); });
    OnCommand(ID_NAMIERENIE_KAMERY, [this] { ShowControlDialog(ID_NAMIERENIE_KAMERY); });
    OnCommand(ID_POMOC, [this] { OnPomoc(); });
}

CVIDORView::~CVIDORView() {
    delete m_pScena;
    m_pScena = nullptr;
    if (auto* doc = GetDocument())
        doc->m_pScena = nullptr;
    delete g_pDlgScena;
    g_pDlgScena = nullptr;
    delete g_pDlgObjektiv;
    g_pDlgObjektiv = nullptr;
    delete g_pDlgKamPol;
    g_pDlgKamPol = nullptr;
    delete g_pDlgKamNam;
    g_pDlgKamNam = nullptr;
}

CVIDORDoc* CVIDORView::GetDocument() const {
    return static_cast<CVIDORDoc*>(m_pDocument);
}

bool CVIDORView::Create(QWidget* parent) {
    const bool result = CView::Create(parent);
    // The document must reach the scene before any file is opened, which happens before the
    // first paint when a file is named on the command line.
    if (auto* doc = GetDocument())
        doc->m_pScena = m_pScena;
    g_pDlgScena->Create(kDlgScena, this);
    g_pDlgObjektiv->Create(kDlgObjektiv, this);
    g_pDlgKamPol->Create(kDlgKamPol, this);
    g_pDlgKamNam->Create(kDlgKamNam, this);
    return result;
}

void CVIDORView::OnDraw(CDC* pDC) {
    if (auto* doc = GetDocument())
        doc->m_pScena = m_pScena;
    g_nScreenWidth = width();
    g_nScreenHeight = height();
    DrawFrame(pDC, m_camera, *m_pScena, AimOverlay(), Readout(), LensOutline());
    ++m_nFramesDrawn;
}

void CVIDORView::Redraw() {
    if (m_frame.isNull() || g_nScreenWidth <= 0 || g_nScreenHeight <= 0) {
        repaint();
        return;
    }
    if (m_frame.width() != g_nScreenWidth || m_frame.height() != g_nScreenHeight)
        m_frame = QImage(g_nScreenWidth, g_nScreenHeight, QImage::Format_RGB32);
    {
        RasterSurface surface(m_frame);
        DrawFrame(&surface, m_camera, *m_pScena, AimOverlay(), Readout(), LensOutline());
    }
    ++m_nFramesDrawn;
    m_frameFromRedraw = true;
    repaint();                 // synchronous: the change is on screen before the handler returns
    m_frameFromRedraw = false; // a window that is not shown paints nothing: the next paint draws
}

void CVIDORView::paintEvent(QPaintEvent*) {
    if (!m_frameFromRedraw || m_frame.size() != size()) {
        if (m_frame.size() != size())
            m_frame = QImage(size(), QImage::Format_RGB32);
        RasterSurface surface(m_frame);
        OnDraw(&surface);
    }
    m_frameFromRedraw = false;
    QPainter painter(this);
    painter.drawImage(0, 0, m_frame);
}

void CVIDORView::mousePressEvent(QMouseEvent* event) {
    CView::mousePressEvent(event);
    event->accept();
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        g_bLeftDrag = 1;
    else if (event->button() == Qt::RightButton)
        g_bRightDrag = 1;
    else
        return;
    g_nLastX = p.x();
    g_nLastY = p.y();
}

// Qt delivers a button's release to the view even when it happens outside the window, so a
// drag never stays stuck after the button is let go elsewhere.
void CVIDORView::mouseReleaseEvent(QMouseEvent* event) {
    CView::mouseReleaseEvent(event);
    event->accept();
    if (event->button() == Qt::LeftButton)
        g_bLeftDrag = 0;
    else if (event->button() == Qt::RightButton)
        g_bRightDrag = 0;
    else
        return;
    Redraw();
}

// The second press of a double click is not a button-down of its own.
void CVIDORView::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}

void CVIDORView::mouseMoveEvent(QMouseEvent* event) {
    CView::mouseMoveEvent(event);
    event->accept();
    const QPoint p = event->position().toPoint();
    if (g_bLeftDrag)
        DragOrbit(m_camera, WrapSub(p.x(), g_nLastX), WrapSub(p.y(), g_nLastY));
    if (g_bRightDrag)
        DragDistance(m_camera, WrapSub(p.y(), g_nLastY));
    g_nLastX = p.x();
    g_nLastY = p.y();
    if (g_bLeftDrag || g_bRightDrag)
        Redraw();
}

void CVIDORView::ShowControlDialog(unsigned command) {
    CControlDialog* dialog = nullptr;
    bool* visible = nullptr;
    switch (command) {
    case ID_OBJEKTIV:
        dialog = g_pDlgObjektiv;
        visible = &g_pDlgObjektiv->m_bVisible;
        break;
    case ID_SCENA:
        dialog = g_pDlgScena;
        break;
    case ID_POLOHA_KAMERY:
        dialog = g_pDlgKamPol;
        visible = &g_pDlgKamPol->m_bVisible;
        break;
    case ID_NAMIERENIE_KAMERY:
        dialog = g_pDlgKamNam;
        visible = &g_pDlgKamNam->m_bVisible;
        break;
    default:
        return;
    }
    dialog->ShowAt(this);
    dialog->m_pView = this;
    if (visible) {
        *visible = true;
        Redraw();
    }
}

void CVIDORView::OnPomoc() {
    CDlgPomoc dialog(window());
    dialog.DoModal();
}
