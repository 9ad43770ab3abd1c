// The view: painting, mouse drags, and the commands that show the control and help dialogs.
#include "view/VIDORView.h"

#include "view/CameraMoves.h"

#include "dialogs/Dlg_kam_nam.h"
#include "dialogs/Dlg_kam_pol.h"
#include "dialogs/Dlg_objektiv.h"
#include "dialogs/Dlg_pomoc.h"
#include "dialogs/Dlg_scena.h"
#include "frame/Resource.h"
#include "scene/MessageBox.h"
#include "surface/RasterSurface.h"
#include "transform/Numeric.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSaveFile>
#include <QTimer>
#include <QWheelEvent>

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
    OnCommand(ID_ZARAMOVAT, [this] { OnZaramovat(); });
    OnCommand(ID_ULOZIT_OBRAZOK, [this] { OnUlozitObrazok(); });
}

CVIDORView::~CVIDORView() {
    delete m_pScena;
    m_pScena = nullptr;
    HandSceneToDocument(m_pDocument, nullptr);
    delete g_pDlgScena;
    g_pDlgScena = nullptr;
    delete g_pDlgObjektiv;
    g_pDlgObjektiv = nullptr;
    delete g_pDlgKamPol;
    g_pDlgKamPol = nullptr;
    delete g_pDlgKamNam;
    g_pDlgKamNam = nullptr;
}

bool CVIDORView::Create(QWidget* parent) {
    const bool result = CView::Create(parent);
    m_rest = new QTimer(this);
    m_rest->setSingleShot(true);
    m_rest->setInterval(250);
    QObject::connect(m_rest, &QTimer::timeout, this, [this] { update(); });
    // The document must reach the scene before any file is opened, which happens before the
    // first paint when a file is named on the command line.
    HandSceneToDocument(m_pDocument, m_pScena);
    g_pDlgScena->Create(kDlgScena, this);
    g_pDlgObjektiv->Create(kDlgObjektiv, this);
    g_pDlgKamPol->Create(kDlgKamPol, this);
    g_pDlgKamNam->Create(kDlgKamNam, this);
    return result;
}

void CVIDORView::OnDraw(CDC* pDC) {
    HandSceneToDocument(m_pDocument, m_pScena);
    g_nScreenWidth = width();
    g_nScreenHeight = height();
    DrawFrame(pDC, m_camera, *m_pScena, AimOverlay(), Readout(), LensOutline());
    ++m_nFramesDrawn;
}

void CVIDORView::OnUpdate(long hint) {
    // The size the model is framed for is the one the next paint has.
    if (hint == HINT_MODEL_OPENED)
        m_bStartViewPending = true;
    // A model from another program opens in its own look; our own scenes keep the drawing
    // chosen, only not the look, which they have no colours for.
    if (hint == HINT_MODEL_OPENED || (hint == HINT_SCENE_OPENED && m_camera.m_nModel == 3))
        m_camera.m_nModel = StartModel(*m_pScena);
    update();
}

void CVIDORView::TakePendingStartView(int width, int height) {
    if (!m_bStartViewPending)
        return;
    m_bStartViewPending = false;
    StartView(m_camera, *m_pScena, width, height);
}

void CVIDORView::OnZaramovat() {
    FrameScene(m_camera, *m_pScena, width(), height());
    Redraw();
}

bool CVIDORView::SavePicture(const QString& path, QString& error) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    const char* format = suffix == QLatin1String("png") ? "PNG"
                         : suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")
                             ? "JPEG"
                             : nullptr;
    if (!format) {
        error = QStringLiteral("názov súboru musí končiť na .png, .jpg alebo .jpeg");
        return false;
    }
    // A frame drawn while the camera moved may have been the quick one: the file gets the
    // whole picture.
    if (m_frame.isNull() || m_frame.size() != size() || (m_rest && m_rest->isActive()))
        repaint();
    // Written beside the old file and put in its place only when complete.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !m_frame.save(&file, format, 95) || !file.commit()) {
        error = file.errorString();
        if (error.isEmpty())
            error = QStringLiteral("obraz sa nedá zakódovať");
        return false;
    }
    return true;
}

bool CVIDORView::OnUlozitObrazok() {
    QFileDialog dialog(window(), QStringLiteral("Uložiť obrázok"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = {QStringLiteral("Obrázok PNG (*.png)"),
                                 QStringLiteral("Obrázok JPEG (*.jpg *.jpeg)")};
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(QStringLiteral("png"));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, &filters](const QString& filter) {
                         dialog.setDefaultSuffix(filter == filters[1] ? QStringLiteral("jpg")
                                                                      : QStringLiteral("png"));
                     });
    const QString shown = m_pDocument ? m_pDocument->GetPathName() : QString();
    dialog.selectFile(
        (shown.isEmpty() ? QStringLiteral("vidorama") : QFileInfo(shown).completeBaseName()) +
        QStringLiteral(".png"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QString path = dialog.selectedFiles().first();
    QString error;
    if (!SavePicture(path, error)) {
        AfxMessageBox(
            ("Obrázok sa nedá uložiť do súboru „" + path + "“: " + error + ".").toStdString());
        return false;
    }
    return true;
}

void CVIDORView::Redraw() {
    if (m_frame.isNull() || g_nScreenWidth <= 0 || g_nScreenHeight <= 0) {
        repaint();
        return;
    }
    TakePendingStartView(g_nScreenWidth, g_nScreenHeight);
    if (m_frame.width() != g_nScreenWidth || m_frame.height() != g_nScreenHeight)
        m_frame = QImage(g_nScreenWidth, g_nScreenHeight, QImage::Format_RGB32);
    {
        // A frame drawn at once follows the camera as it moves: in the model's own look it
        // takes one sample a pixel, and the picture is drawn whole when the camera rests.
        const bool quick = m_camera.m_nModel == 3 && m_rest;
        const int samples = m_camera.m_nLookSamples;
        if (quick)
            m_camera.m_nLookSamples = 1;
        RasterSurface surface(m_frame);
        DrawFrame(&surface, m_camera, *m_pScena, AimOverlay(), Readout(), LensOutline());
        m_camera.m_nLookSamples = samples;
        if (quick)
            m_rest->start();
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
        TakePendingStartView(width(), height());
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
    // The middle button, or Shift with the left, pans as other viewers do.
    if (event->button() == Qt::MiddleButton ||
        (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier))) {
        m_bPanning = true;
        m_panFrom = p;
        m_panAim = m_pScena->m_aim;
        return;
    }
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
    if (m_bPanning && (event->button() == Qt::MiddleButton || event->button() == Qt::LeftButton)) {
        m_bPanning = false;
        Redraw();
        return;
    }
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
    if (m_bPanning) {
        PanAim(m_camera, m_panAim, WrapSub(p.x(), m_panFrom.x()), WrapSub(p.y(), m_panFrom.y()),
               m_pScena->m_aim);
        Redraw();
        return;
    }
    if (g_bLeftDrag)
        DragOrbit(m_camera, WrapSub(p.x(), g_nLastX), WrapSub(p.y(), g_nLastY));
    if (g_bRightDrag)
        DragDistance(m_camera, WrapSub(p.y(), g_nLastY));
    g_nLastX = p.x();
    g_nLastY = p.y();
    if (g_bLeftDrag || g_bRightDrag)
        Redraw();
}

void CVIDORView::wheelEvent(QWheelEvent* event) {
    event->accept();
    // A notch is 120 eighths of a degree; finer wheels and touch pads add up to notches.
    m_wheelEighths += event->angleDelta().y();
    const int notches = m_wheelEighths / 120;
    if (notches == 0)
        return;
    m_wheelEighths -= notches * 120;
    WheelDistance(m_camera, notches);
    Redraw();
}

void CVIDORView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
        DragOrbit(m_camera, -kArrowKeyPixels, 0);
        break;
    case Qt::Key_Right:
        DragOrbit(m_camera, kArrowKeyPixels, 0);
        break;
    case Qt::Key_Up:
        DragOrbit(m_camera, 0, -kArrowKeyPixels);
        break;
    case Qt::Key_Down:
        DragOrbit(m_camera, 0, kArrowKeyPixels);
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        WheelDistance(m_camera, 1);
        break;
    case Qt::Key_Minus:
        WheelDistance(m_camera, -1);
        break;
    case Qt::Key_Escape:
        if (window()->isFullScreen()) {
            if (auto* frame = dynamic_cast<CFrameWnd*>(window()))
                frame->SendCommand(ID_CELA_OBRAZOVKA);
            return;
        }
        CView::keyPressEvent(event);
        return;
    default:
        CView::keyPressEvent(event);
        return;
    }
    event->accept();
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
