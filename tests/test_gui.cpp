// The window program driven as a user drives it, on the offscreen platform.
#include "TestUtil.h"

#include "app/VIDORAMA.h"
#include "app/VIDORDoc.h"
#include "dialogs/Dlg_kam_nam.h"
#include "dialogs/Dlg_kam_pol.h"
#include "dialogs/Dlg_objektiv.h"
#include "dialogs/Dlg_pomoc.h"
#include "dialogs/Dlg_scena.h"
#include "frame/MainFrm.h"
#include "frame/Resource.h"
#include "render/RenderJob.h"
#include "view/CameraMoves.h"
#include "view/VIDORView.h"

#include <QApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// These accessors walk from theApp at each call instead of keeping pointers, because Start() runs
// InitInstance again and a pointer taken before it may no longer hold. The static_casts are
// unchecked, so they need a window that has started.
CMainFrame* Frame() {
    return static_cast<CMainFrame*>(theApp.m_pMainWnd);
}
CVIDORView* View() {
    return static_cast<CVIDORView*>(Frame()->m_pView);
}
CVIDORDoc* Doc() {
    return static_cast<CVIDORDoc*>(Frame()->m_pDocument);
}
// Returns when the command has been handled. A command that opens a modal dialog therefore blocks
// here until something running in the dialog's own event loop closes it.
void Send(unsigned id) {
    Frame()->SendCommand(id);
}

// Presses a button only if a user could: it must exist and be visible. A failed ASSERT returns
// from this helper alone, so the calling test still goes on to its next line.
void Click(CDialog* dialog, int id) {
    // Push buttons and radio buttons both derive from QAbstractButton, so one helper serves both.
    auto* button = qobject_cast<QAbstractButton*>(dialog->GetDlgItem(id));
    ASSERT_NE(button, nullptr) << id;
    ASSERT_TRUE(button->isVisible()) << id;
    // click() runs the connected handlers before it returns, so a test can read the camera or the
    // scene on the next line.
    button->click();
}

// Dereferences the cast at once, so the id must name a button of this dialog. Visibility is not
// asked for, unlike in Click().
bool Checked(CDialog* dialog, int id) {
    return qobject_cast<QAbstractButton*>(dialog->GetDlgItem(id))->isChecked();
}

// `button` is the one that changed and `held` the ones down after the event. A move therefore
// passes NoButton with the dragging button in `held`, and the release of the last button passes
// NoButton as `held`.
void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), QPointF(View()->mapToGlobal(at)), button, held,
                      Qt::NoModifier);
    // sendEvent delivers to the view directly and at once, so points outside the view, such as
    // (-50, -50), arrive too.
    QApplication::sendEvent(View(), &event);
}

// Runs `check` on the modal dialog that `command` opens, then closes it with `closeKey`.
void WithModal(unsigned command, const std::function<void(QDialog*)>& check) {
    bool seen = false;
    // The timer has to be set before the command is sent: Send() blocks in the dialog's loop, and
    // that loop is what fires the timer while the dialog is open. The captures by reference hold
    // because this function is still waiting in Send() then.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seen = true;
        check(dialog);
        // OK closes it.
        auto* ok = dialog->findChild<QPushButton*>();
        // findChild returns the first push button it meets, so this suits dialogs where that
        // button closes them. Without the click the modal loop would go on and Send() would not
        // return.
        ASSERT_NE(ok, nullptr);
        ok->click();
    });
    Send(command);
    // Catches a command that came back without opening a dialog; the checks in the lambda would
    // then have been skipped silently.
    EXPECT_TRUE(seen);
}

// Gives each test a freshly started program in a directory of its own, with a copy of dom.dat and
// empty settings. The application object and the drag globals are shared by the whole process, so
// a test should release the mouse buttons it pressed and restore the statics it changed.
class Window : public ::testing::Test {
protected:
    void SetUp() override {
        // Taken before the directory changes, so that TearDown can step out of m_dir before
        // deleting it.
        m_previousDir = fs::current_path();
        // The process id and the test name keep runs side by side apart, as in
        // vidorama-gui-4242-LensDialog.
        m_dir = fs::temp_directory_path() /
                ("vidorama-gui-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted run with the same process id may have left; a directory that does
        // not exist is no error here.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        fs::copy_file(SourcePath("data/dom.dat"), m_dir / "dom.dat");
        // Must come before Start(): with no argument the program looks for dom.dat by its relative
        // name, in the current directory.
        fs::current_path(m_dir);
        // Empties the stored recent files before the program reads them, so no test sees the list
        // of another. main() has pointed the settings at a directory of this process.
        QSettings(QStringLiteral("Local AppWizard-Generated Applications"),
                  QStringLiteral("VIDORAMA"))
            .clear();
        Start({});
    }
    void TearDown() override {
        // The program ends first, while its working directory still exists; only then is the
        // directory left and removed.
        theApp.ExitInstance();
        fs::current_path(m_previousDir);
        fs::remove_all(m_dir);
    }
    // Ends the running instance and starts another with these arguments. The result is false when
    // InitInstance refuses, for example for a missing file on the command line. ExitInstance is
    // also called with nothing running: before the first start and after a refused one.
    bool Start(const QStringList& args) {
        theApp.ExitInstance();
        // The first entry stands in the place of the program's name, as in argv; the arguments
        // follow it.
        theApp.m_commandLine = QStringList{QStringLiteral("vidorama")} + args;
        const bool ok = theApp.InitInstance();
        if (ok)
            QApplication::processEvents();
        return ok;
    }
    // Writes a file below m_dir and returns its full path. A name may hold folders, as
    // "scenes.dat/roof.asc" does, and an existing file is overwritten.
    std::string Write(const std::string& name, const std::string& text) {
        const fs::path p = m_dir / name;
        fs::create_directories(p.parent_path());
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before its path is returned. Binary mode keeps the line ends as given.
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    fs::path m_dir, m_previousDir;
    // Built with the fixture, before SetUp runs, so the texts of the first start are collected as
    // well.
    CapturedMessages m_messages;
};

// The smallest model with a face: three vertices and one face whose corners count from 1. The same
// shape in kTriangleAsc counts them from 0. Both give 3 vertices, so tests can switch format and
// expect the same number.
const char* const kTriangle = "1 3 1\n0 0 0\n5 0 0\n0 0 5\n1 2 3\n";
const char* const kTriangleAsc =
    "\n\n\nTri-mesh, Vertices: 3 Faces: 1\n\nVertex 0: X: 0 Y: 0 Z: 0\n"
    "Vertex 1: X: 2 Y: 0 Z: 0\nVertex 2: X: 0 Y: 0 Z: 2\n\n"
    "Face 0: A:0 B:1 C:2\n\n";

} // namespace

TEST_F(Window, StartsOnTheDefaultSceneAtTheStartCamera) {
    EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("Untitled - VIDORAMA"));
    EXPECT_EQ(View()->m_pScena->m_nVertices, 84);
    // The document and the view share one CScena, so a test may reach the scene through either.
    EXPECT_EQ(Doc()->m_pScena, View()->m_pScena);
    const CameraState& c = View()->m_camera;
    EXPECT_EQ(c.m_fYaw, 0.0f);
    // Compared by its bits, so a start pitch that is off in the last place fails. The pattern is
    // the float 1.57079601, from which the drag test below subtracts 1.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(c.m_fPitch), 0x3FC90FD8u);
    EXPECT_EQ(c.m_nDistance, 1000);
    EXPECT_EQ(c.m_nZoom, 200);
    EXPECT_EQ(c.m_nProjection, 0);
    EXPECT_EQ(c.m_nModel, 2);
    // The four control dialogs exist from the start, only hidden; commands show and hide the same
    // objects, which is why their slider and marks last.
    for (CControlDialog* d : std::initializer_list<CControlDialog*>{g_pDlgScena, g_pDlgObjektiv,
                                                                    g_pDlgKamPol, g_pDlgKamNam})
        EXPECT_FALSE(d->isVisible());
    // The first paint has happened by now, because Start() processes the pending events.
    EXPECT_GT(View()->m_nFramesDrawn, 0);
    EXPECT_TRUE(m_messages.m_texts.empty());
}

TEST_F(Window, FrameEqualsTheRenderersFrame) {
    // Values away from the start camera, so that a view which ignored its camera could not pass by
    // drawing the defaults.
    View()->m_camera.m_fYaw = 0.5f;
    View()->m_camera.m_nProjection = PK_SPH_EQUAL_AREA;
    Send(ID_POLOHA_KAMERY); // with the readout overlay
    RenderOptions o;
    // The renderer gets the size of the view, since images of different sizes never compare equal.
    o.width = View()->width();
    o.height = View()->height();
    o.camera = View()->m_camera;
    o.readout = true;
    // A second scene loaded from the file, not the one the view holds, so the comparison covers
    // loading as well as drawing.
    CScena scene;
    ASSERT_TRUE(scene.LoadDat("dom.dat"));
    ApplyRenderOptions(scene, o);
    EXPECT_EQ(View()->Frame(), RenderRaster(scene, o));
}

TEST_F(Window, MenuBarAndToolbar) {
    QStringList bar;
    // Separators are written as "|", so that their places are checked along with the texts and
    // their order. The indices used below follow from this list: 0 opens files, 5 is "&Zobrazenie"
    // and 7 is "Lišta?".
    for (QAction* a : Frame()->menuBar()->actions())
        bar << (a->isSeparator() ? QStringLiteral("|") : a->text());
    EXPECT_EQ(bar, (QStringList{"&Otvoriť scénu", "&Scéna", "&Objektív", "Poloha kamery",
                                "Namierenie kamery", "&Zobrazenie", "|", "Lišta?", "&Pomoc",
                                "&Info", "&Koniec"}));
    QMenu* popup = Frame()->menuBar()->actions()[0]->menu();
    ASSERT_NE(popup, nullptr);
    QStringList items;
    for (QAction* a : popup->actions())
        items << (a->isSeparator() ? QStringLiteral("|") : a->text());
    EXPECT_EQ(items, (QStringList{"Zo &súbora...\tCtrl+S", "&Uložiť obrázok...\tCtrl+Shift+S", "|",
                                  "Recent File", "|", "Koniec"}));
    // With an empty list, entry 3 is a placeholder that cannot be chosen. Once files have been
    // opened the newest stands there, as the recent files test reads it.
    EXPECT_FALSE(popup->actions()[3]->isEnabled());
    QMenu* view = Frame()->menuBar()->actions()[5]->menu();
    ASSERT_NE(view, nullptr);
    items.clear();
    for (QAction* a : view->actions())
        items << (a->isSeparator() ? QStringLiteral("|") : a->text());
    EXPECT_EQ(items,
              (QStringList{"Za&rámovať model\tF", "&Celá obrazovka\tF11", "|", "Os hore modelu: &x",
                           "Os hore modelu: &y", "Os hore modelu: &z"}));
    for (QAction* a : Frame()->menuBar()->actions())
        EXPECT_FALSE(a->isCheckable());
    // "Lišta?" and everything after it stand at the right end of the bar.
    const QRect lista = Frame()->menuBar()->actionGeometry(Frame()->menuBar()->actions()[7]);
    // Index 5 is "&Zobrazenie", the last entry before the separator at index 6. The gap measured
    // from its right edge is the free space that pushes the rest to the right.
    const QRect aim = Frame()->menuBar()->actionGeometry(Frame()->menuBar()->actions()[5]);
    EXPECT_GT(lista.left() - aim.right(), 20);

    QToolBar* toolbar = Frame()->m_toolBar;
    EXPECT_TRUE(toolbar->isVisible());
    EXPECT_EQ(Frame()->toolBarArea(toolbar), Qt::TopToolBarArea);
    QStringList tips;
    int separators = 0;
    for (QAction* a : toolbar->actions()) {
        if (a->isSeparator()) {
            ++separators;
            continue;
        }
        tips << a->toolTip();
    }
    EXPECT_EQ(separators, 2);
    // Qt answers toolTip() with the action's text when no tip is set, so an empty string here
    // means that the button has neither.
    EXPECT_EQ(tips, (QStringList{"Open", "", "", "", "", "", "About", "Exit"}));
    // The command toggles: the first call hides the toolbar, the second brings it back.
    Send(ID_VIEW_TOOLBAR);
    EXPECT_FALSE(toolbar->isVisible());
    Send(ID_VIEW_TOOLBAR);
    EXPECT_TRUE(toolbar->isVisible());
}

TEST_F(Window, CommandsWithoutHandlersChangeNothing) {
    const std::string before = ReadFile("dom.dat");
    const CameraState camera = View()->m_camera;
    // Edit, pane and save commands, and a bare number. Each has to pass through the dispatcher
    // without a message, a new title or a write to dom.dat.
    for (unsigned id : std::initializer_list<unsigned>{ID_EDIT_UNDO, ID_EDIT_CUT, ID_EDIT_COPY,
                                                       ID_EDIT_PASTE, ID_NEXT_PANE, ID_PREV_PANE,
                                                       ID_FILE_SAVE, ID_FILE_SAVE_AS, 12345u})
        Send(id);
    EXPECT_EQ(View()->m_camera.m_fYaw, camera.m_fYaw);
    EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("Untitled - VIDORAMA"));
    EXPECT_TRUE(m_messages.m_texts.empty());
    EXPECT_EQ(ReadFile("dom.dat"), before);
}

TEST_F(Window, LensDialog) {
    const int frames = View()->m_nFramesDrawn;
    Send(ID_OBJEKTIV);
    CDlgObjektiv* d = g_pDlgObjektiv;
    EXPECT_TRUE(d->isVisible());
    // m_bVisible is the dialog's own flag beside Qt's isVisible(). The two have to agree after
    // every way of closing tried below: the button, Esc, Enter on that button and a close request.
    EXPECT_TRUE(d->m_bVisible);
    EXPECT_EQ(d->m_pView, View());
    EXPECT_EQ(d->pos(), View()->mapToGlobal(QPoint(0, 0)));
    // Opening this dialog redraws the view, because an overlay belongs to it. The scene dialog has
    // none and draws nothing on opening.
    EXPECT_GT(View()->m_nFramesDrawn, frames);
    EXPECT_EQ(d->m_sliderZoom->value(), 200);
    // No choice is marked at first, although projection 0 is in use; a mark appears only with a
    // click.
    for (int id : {IDC_1002, IDC_1003, IDC_1004, IDC_1005, IDC_1006, IDC_1009})
        EXPECT_FALSE(Checked(d, id));
    // Pairs each radio button with the projection it sets. The ids do not follow the kinds:
    // IDC_1009, the last, sets 0, while IDC_1002 to IDC_1006 set 1 to 5.
    const struct {
        int id, kind;
    } radios[] = {{IDC_1002, 1}, {IDC_1003, 2}, {IDC_1004, 3},
                  {IDC_1005, 4}, {IDC_1006, 5}, {IDC_1009, 0}};
    for (const auto& r : radios) {
        Click(d, r.id);
        EXPECT_EQ(View()->m_camera.m_nProjection, r.kind);
        EXPECT_TRUE(Checked(d, r.id));
    }
    Click(d, IDC_1005);
    // Projection 4 was chosen just before, so the return to 0 is a real change and not the value
    // left from the loop.
    Click(d, IDC_RESET);
    EXPECT_EQ(View()->m_camera.m_nProjection, 0);
    EXPECT_TRUE(Checked(d, IDC_1005)); // Reset moves no mark
    const int before = View()->m_nFramesDrawn;
    // triggerAction moves the slider as a user's action would and runs its handlers at once. The
    // two ends give the zoom range, 100 to 300.
    d->m_sliderZoom->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(View()->m_camera.m_nZoom, 100);
    d->m_sliderZoom->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(View()->m_camera.m_nZoom, 300);
    // At least one frame for each of the two jumps; more are allowed.
    EXPECT_GE(View()->m_nFramesDrawn, before + 2);
    // The slider's minimum is at the top.
    EXPECT_TRUE(d->m_sliderZoom->invertedAppearance());
    EXPECT_EQ(d->m_sliderZoom->orientation(), Qt::Vertical);

    Click(d, IDC_ZAVRIET);
    EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(d->m_bVisible);
    // Esc acts like "Zavrieť": no overlay stays behind.
    Send(ID_OBJEKTIV);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(d, &esc);
    EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(d->m_bVisible);
    // Enter does nothing unless a push button has the focus; then it presses that button.
    Send(ID_OBJEKTIV);
    // With the focus on the slider, Enter must leave the dialog open. The same key event is sent
    // again below, once "Zavrieť" has the focus.
    d->m_sliderZoom->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(d, &enter);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->m_bVisible);
    d->GetDlgItem(IDC_ZAVRIET)->setFocus();
    QApplication::sendEvent(d, &enter);
    EXPECT_FALSE(d->isVisible());
    // A close request from the window manager acts like "Zavrieť" too.
    Send(ID_OBJEKTIV);
    d->close();
    EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(d->m_bVisible);
    // Showing it again keeps slider and marks.
    Send(ID_OBJEKTIV);
    // 300 is where the jump to the maximum left the slider, and IDC_1005 the last choice clicked;
    // closing and reopening the dialog resets neither.
    EXPECT_EQ(d->m_sliderZoom->value(), 300);
    EXPECT_TRUE(Checked(d, IDC_1005));
}

TEST_F(Window, CameraPositionDialog) {
    Send(ID_POLOHA_KAMERY);
    CDlgKamPol* d = g_pDlgKamPol;
    EXPECT_TRUE(d->m_bVisible);
    CameraState& c = View()->m_camera;
    // Five clicks of 0.2 each. The sums are compared exactly, so a handler that rounds in another
    // way fails even when the picture looks the same.
    const float sums[5] = {0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
    for (float expected : sums) {
        Click(d, IDC_1014);
        EXPECT_EQ(c.m_fYaw, expected);
    }
    EXPECT_EQ(std::bit_cast<std::uint32_t>(c.m_fYaw), std::bit_cast<std::uint32_t>(1.0f));
    Click(d, IDC_1015);
    EXPECT_EQ(c.m_fYaw, 0.8f);
    Click(d, IDC_1012);
    // The expected value is added in double from the float step 0.2f and rounded to float once,
    // which fixes the last bit of the result.
    EXPECT_EQ(c.m_fPitch, static_cast<float>(static_cast<double>(PROJ_HALF_PI) + 0.2f));
    // Takes the pitch step back, so that only the roll is away from its start for the next checks.
    Click(d, IDC_1013);
    Click(d, IDC_1016);
    EXPECT_EQ(c.m_fRoll, 0.2f);
    Click(d, IDC_1017);
    EXPECT_EQ(c.m_fRoll, 0.0f);
    for (int i = 0; i < 19; ++i)
        Click(d, IDC_1010);
    // Each click takes off 50: 1000 - 19 * 50 = 50. The next click reaches 0, which is below the
    // smallest distance of 10.
    EXPECT_EQ(c.m_nDistance, 50);
    Click(d, IDC_1010);
    EXPECT_EQ(c.m_nDistance, 10); // the frame after the twentieth click raised 0 to 10
    Click(d, IDC_1011);
    // The step counts from the raised value: 10 + 50 = 60, not 0 + 50.
    EXPECT_EQ(c.m_nDistance, 60);
    // Set by hand so that the check can tell what this Reset covers: angles and distance go back,
    // while projection and zoom belong to the lens dialog and stay.
    c.m_nProjection = 3;
    c.m_nZoom = 250;
    Click(d, IDC_RESET);
    EXPECT_EQ(c.m_fYaw, 0.0f);
    EXPECT_EQ(c.m_fPitch, PROJ_HALF_PI);
    EXPECT_EQ(c.m_fRoll, 0.0f);
    EXPECT_EQ(c.m_nDistance, 1000);
    EXPECT_EQ(c.m_nProjection, 3);
    EXPECT_EQ(c.m_nZoom, 250);
    Click(d, IDC_ZAVRIET);
    EXPECT_FALSE(d->m_bVisible);
}

TEST_F(Window, CameraAimDialog) {
    Send(ID_NAMIERENIE_KAMERY);
    CDlgKamNam* d = g_pDlgKamNam;
    EXPECT_TRUE(d->m_bVisible);
    // A reference, so it follows every click. The centre below is a copy, kept as the fixed point
    // to measure from.
    Vertex& aim = View()->m_pScena->m_aim;
    const Vertex centre = View()->m_pScena->m_center;
    for (int i = 0; i < 3; ++i)
        Click(d, IDC_1014);
    // Each click moves the aim by 30 units: 3 * 30 = 90.
    EXPECT_EQ(aim.x, centre.x + 90);
    const struct {
        int id, dx, dy, dz;
    } steps[] = {{IDC_1016, -30, 0, 0},
                 {IDC_1017, 0, 30, 0},
                 {IDC_1018, 0, -30, 0},
                 {IDC_1019, 0, 0, 30},
                 {IDC_1020, 0, 0, -30}};
    for (const auto& s : steps) {
        // Copied before every click, so each row is checked as a step of its own and errors cannot
        // cancel out over the table.
        const Vertex before = aim;
        Click(d, s.id);
        EXPECT_EQ(aim.x - before.x, s.dx);
        EXPECT_EQ(aim.y - before.y, s.dy);
        EXPECT_EQ(aim.z - before.z, s.dz);
    }
    // After the table x is still 90 - 30 = 60 from the centre, while the z steps have cancelled
    // out; x is what Reset visibly has to move.
    Click(d, IDC_RESET);
    EXPECT_EQ(aim.x, centre.x);
    EXPECT_EQ(aim.z, centre.z);
    Click(d, IDC_ZAVRIET);
    EXPECT_FALSE(d->m_bVisible);
}

TEST_F(Window, SceneDialog) {
    const int frames = View()->m_nFramesDrawn;
    Send(ID_SCENA);
    CDlgScena* d = g_pDlgScena;
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(View()->m_nFramesDrawn, frames); // no overlay, no redraw
    CScena& s = *View()->m_pScena;
    Click(d, IDC_MODEL_LOOK);
    // The look of the model itself is drawing 3. IDC_1009 below sets drawing 1 and takes the mark
    // away from it.
    EXPECT_EQ(View()->m_camera.m_nModel, 3);
    Click(d, IDC_1009);
    EXPECT_EQ(View()->m_camera.m_nModel, 1);
    EXPECT_FALSE(Checked(d, IDC_MODEL_LOOK));
    // Ids have a meaning only within their dialog: IDC_1003 is light 0 here and projection 2 in
    // the lens dialog.
    const int lights[7] = {IDC_1003, IDC_1004, IDC_1005, IDC_1006, IDC_1010, IDC_1011, IDC_1012};
    // Counts down because the scene starts with light 0. The first click then changes the value,
    // from 0 to 6, and the loop ends on 0 with its mark at IDC_1003, which is checked below.
    for (int light = 6; light >= 0; --light) {
        Click(d, lights[light]);
        EXPECT_EQ(s.m_nLight, light);
    }
    Click(d, IDC_1019);
    EXPECT_EQ(s.m_nColour, 0);
    Click(d, IDC_1017);
    EXPECT_EQ(s.m_nColour, 2);
    Click(d, IDC_1021);
    EXPECT_EQ(s.m_nBackground, 1);
    // One mark in each of the four groups.
    EXPECT_TRUE(Checked(d, IDC_1009));
    EXPECT_TRUE(Checked(d, IDC_1003));
    EXPECT_TRUE(Checked(d, IDC_1017));
    EXPECT_TRUE(Checked(d, IDC_1021));
    // IDC_1016 shares a group with IDC_1017, so it takes that mark; the mark of the model group
    // must not move.
    Click(d, IDC_1016);
    EXPECT_TRUE(Checked(d, IDC_1009));
    EXPECT_FALSE(Checked(d, IDC_1017));
    Click(d, IDC_RESET);
    // Reset restores drawing 2, light 0, colour 1 and background 0. The mark at IDC_1021 stays
    // although the background is 0 again, since Reset moves no mark here either.
    EXPECT_EQ(View()->m_camera.m_nModel, 2);
    EXPECT_EQ(s.m_nLight, 0);
    EXPECT_EQ(s.m_nColour, 1);
    EXPECT_EQ(s.m_nBackground, 0);
    EXPECT_TRUE(Checked(d, IDC_1021));
    const int beforeClose = View()->m_nFramesDrawn;
    Click(d, IDC_ZAVRIET);
    EXPECT_FALSE(d->isVisible());
    // No overlay has to be wiped away, so closing costs no frame.
    EXPECT_EQ(View()->m_nFramesDrawn, beforeClose);
}

TEST_F(Window, DialogTextsFitTheirControls) {
    std::vector<CDialog*> dialogs = {g_pDlgScena, g_pDlgObjektiv, g_pDlgKamPol, g_pDlgKamNam};
    CDlgPomoc help;
    CDlgInfo about;
    // Create() builds the two modal dialogs without entering a modal loop, so their controls can
    // be measured like those of the other four. The list keeps pointers to these locals, which
    // live until the test ends.
    help.Create(kDlgPomoc, nullptr);
    about.Create(kDlgInfo, nullptr);
    dialogs.push_back(&help);
    dialogs.push_back(&about);
    for (CDialog* d : dialogs) {
        for (QWidget* w : d->Controls()) {
            QString text;
            int room = w->width();
            if (auto* l = qobject_cast<QLabel*>(w)) {
                text = l->text();
                // The tags of rich text take no room on the screen. Left in, they would be counted
                // in the width: "<u>A</u>b" shows only "Ab".
                if (l->textFormat() == Qt::RichText)
                    text.remove(QStringLiteral("<u>")).remove(QStringLiteral("</u>"));
            } else if (auto* r = qobject_cast<QRadioButton*>(w)) {
                // The size hint of a radio button includes its round mark, so it replaces the
                // plain text width used for the other controls.
                EXPECT_LE(r->sizeHint().width(), room) << r->text().toStdString(); // text and mark
                continue;
            } else if (auto* b = qobject_cast<QPushButton*>(w)) {
                text = b->text();
            } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
                text = g->title();
            }
            if (text.isEmpty())
                continue;
            // Measured in the control's own font. Blanks at the ends are dropped, since some
            // labels end in one and it need not fit.
            const int need = QFontMetrics(w->font()).horizontalAdvance(text.trimmed());
            EXPECT_LE(need, room) << d->windowTitle().toStdString() << ": " << text.toStdString();
        }
    }
}

TEST_F(Window, HelpAndAboutAreModalAndChangeNothing) {
    // A control dialog is opened first, to show that it stays open and keeps its flag while a
    // modal one comes and goes.
    Send(ID_POLOHA_KAMERY);
    WithModal(ID_POMOC, [](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Pomoc - ovládanie:"));
        // Only the help dialog lacks the close button in its title bar; the about dialog below has
        // one.
        EXPECT_FALSE(d->windowFlags() & Qt::WindowCloseButtonHint);
        QStringList texts;
        for (QLabel* l : d->findChildren<QLabel*>())
            texts << l->text();
        EXPECT_TRUE(texts.contains(QStringLiteral("Polohu kamery je možné meniť aj myšou. ")));
        EXPECT_EQ(d->findChildren<QLabel*>().size(), 31);
    });
    EXPECT_TRUE(g_pDlgKamPol->isVisible());
    EXPECT_TRUE(g_pDlgKamPol->m_bVisible);
    WithModal(ID_APP_ABOUT, [](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("INFO"));
        EXPECT_TRUE(d->windowFlags() & Qt::WindowCloseButtonHint);
        QStringList texts;
        for (QLabel* l : d->findChildren<QLabel*>())
            texts << l->text();
        EXPECT_TRUE(texts.contains(QStringLiteral("VIDORAMA v. 1.0")));
    });
}

TEST_F(Window, DragsTurnTheCameraAndChangeTheDistance) {
    CameraState& c = View()->m_camera;
    // The drag runs 400 pixels right and 400 down. At 400 pixels to one radian the yaw goes from 0
    // to 1 and the pitch from 1.57079601 to 0.57079601.
    Mouse(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, {500, 500}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(c.m_fYaw, 1.0f);
    EXPECT_EQ(c.m_fPitch, 0.57079601f);
    // Released outside the window: the drag ends all the same.
    Mouse(QEvent::MouseButtonRelease, {-50, -50}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(g_bLeftDrag, 0);
    // A move after the release must turn nothing. A drag flag left set would add another 100 / 400
    // to the yaw here.
    Mouse(QEvent::MouseMove, {600, 600}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(c.m_fYaw, 1.0f);

    // Back to the start camera, so the sums below begin at yaw 0 and distance 1000.
    c = CameraState{};
    Mouse(QEvent::MouseButtonPress, {0, 10}, Qt::LeftButton, Qt::LeftButton);
    // The same 400 pixels as above, in 400 moves of one pixel. Each adds 1 / 400 and rounds to
    // float, so the sum ends at 0.99999917 and not at 1; the expectation pins that step by step
    // rounding.
    for (int x = 1; x <= 400; ++x)
        Mouse(QEvent::MouseMove, {x, 10}, Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, {400, 10}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(c.m_fYaw, 0.99999917f);

    // Right drag: 2 units per pixel; below 10 the next frame raises it to 10.
    Mouse(QEvent::MouseButtonPress, {50, 600}, Qt::RightButton, Qt::RightButton);
    // 500 pixels up at 2 units each take 1000 from the distance of 1000; the 0 that is left is
    // raised to 10.
    Mouse(QEvent::MouseMove, {50, 100}, Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(c.m_nDistance, 10);
    Mouse(QEvent::MouseMove, {50, 105}, Qt::NoButton, Qt::RightButton);
    // 5 pixels down add 10 to the raised value: 10 + 10 = 20.
    EXPECT_EQ(c.m_nDistance, 20);
    // Both buttons: one move turns the camera and changes the distance.
    Mouse(QEvent::MouseButtonPress, {50, 105}, Qt::LeftButton, Qt::LeftButton | Qt::RightButton);
    // 4 pixels right and 20 down: the yaw gains 4 / 400 and the distance 2 * 20, from 20 to 60.
    Mouse(QEvent::MouseMove, {54, 125}, Qt::NoButton, Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(c.m_nDistance, 60);
    // 4 / 400.0 is a double, so the sum is formed in double and rounded to float once, matching
    // the drag to the last bit.
    EXPECT_EQ(c.m_fYaw, static_cast<float>(0.99999917f + 4 / 400.0));
    // Released one at a time: after the first the right button is still held. Both have to go up,
    // as the drag state is global and would reach the next test.
    Mouse(QEvent::MouseButtonRelease, {54, 125}, Qt::LeftButton, Qt::RightButton);
    Mouse(QEvent::MouseButtonRelease, {54, 125}, Qt::RightButton, Qt::NoButton);
}

TEST_F(Window, MovesWithoutAButtonOnlyRecordThePosition) {
    const int frames = View()->m_nFramesDrawn;
    const CameraState before = View()->m_camera;
    Mouse(QEvent::MouseMove, {300, 200}, Qt::NoButton, Qt::NoButton);
    // The position is stored even with no button down, although nothing is drawn for it.
    EXPECT_EQ(g_nLastX, 300);
    EXPECT_EQ(g_nLastY, 200);
    EXPECT_EQ(View()->m_nFramesDrawn, frames);
    // A click without a move redraws once, on release, and changes nothing else.
    Mouse(QEvent::MouseButtonPress, {10, 20}, Qt::LeftButton, Qt::LeftButton);
    // The press alone draws nothing; the one frame of a click comes with the release.
    EXPECT_EQ(View()->m_nFramesDrawn, frames);
    Mouse(QEvent::MouseButtonRelease, {10, 20}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(View()->m_nFramesDrawn, frames + 1);
    EXPECT_EQ(View()->m_camera.m_fYaw, before.m_fYaw);
    EXPECT_EQ(View()->m_camera.m_fPitch, before.m_fPitch);
}

TEST_F(Window, OpeningFiles) {
    // Capitals and mixed case in the ending must still find the right reader, and a folder named
    // scenes.dat must not have roof.asc read as a DAT file.
    struct Case {
        std::string name, text;
        bool opens;   // the scene changes
        int vertices; // after the open
    } cases[] = {
        {"HOUSE.ASC", kTriangleAsc, true, 3},
        {"house.Dat", kTriangle, true, 3},
        {"scenes.dat/roof.asc", kTriangleAsc, true, 3},
    };
    for (const auto& c : cases) {
        // The reference is used after the open as well: loading refills the view's CScena instead
        // of putting another object in its place.
        CScena& s = *View()->m_pScena;
        // Not the start value 1, so a load that reset the scene's settings would show.
        s.m_nColour = 3;
        const std::string path = Write(c.name, c.text);
        EXPECT_NE(theApp.OpenDocumentFile(QString::fromStdString(path)), nullptr) << c.name;
        EXPECT_EQ(s.m_nVertices, c.vertices) << c.name;
        EXPECT_EQ(s.m_nColour, 3);
        EXPECT_EQ(s.m_bSurface, 1);
        EXPECT_EQ(Frame()->windowTitle(),
                  QString::fromStdString(fs::path(path).filename().string() + " - VIDORAMA"));
        // The newest file comes first, under its full path, while the title shows only its name.
        // value(0) gives an empty string for an empty list, so a failure here is reported and does
        // not crash.
        EXPECT_EQ(theApp.RecentFiles().value(0), QString::fromStdString(path));
    }
    // New: an untitled document, the scene on screen stays.
    Send(ID_FILE_NEW);
    EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("Untitled - VIDORAMA"));
    EXPECT_EQ(View()->m_pScena->m_nVertices, 3);
    EXPECT_TRUE(m_messages.m_texts.empty());
}

TEST_F(Window, FilesThatDoNotOpenKeepTheScene) {
    const std::string good = Write("good.dat", kTriangle);
    ASSERT_NE(theApp.OpenDocumentFile(QString::fromStdString(good)), nullptr);
    const QString title = Frame()->windowTitle();

    // A name with neither text: the message, the scene stays, the name is taken.
    const std::string txt = Write("model.txt", kTriangle);
    theApp.OpenDocumentFile(QString::fromStdString(txt));
    ASSERT_EQ(m_messages.m_texts.size(), 1u);
    EXPECT_EQ(m_messages.m_texts[0], "Zadali ste nesprávny vstupný súbor !");
    EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("model.txt - VIDORAMA"));
    EXPECT_EQ(theApp.RecentFiles().value(0), QString::fromStdString(txt));
    EXPECT_EQ(View()->m_pScena->m_nVertices, 3);

    // Missing and malformed files: a message, and scene, title and list stay.
    ASSERT_NE(theApp.OpenDocumentFile(QString::fromStdString(good)), nullptr);
    const QStringList recent = theApp.RecentFiles();
    m_messages.m_texts.clear();
    const std::string broken = Write("broken.dat", "1\n3 1\n0 0 0\n1 x 0\n");
    // Three ways to fail: a name that does not exist, a file with bad content and a directory in
    // place of a file.
    for (const std::string& path : {(m_dir / "missing.dat").string(), broken, m_dir.string()}) {
        EXPECT_EQ(theApp.OpenDocumentFile(QString::fromStdString(path)), nullptr) << path;
        EXPECT_EQ(Frame()->windowTitle(), title);
        EXPECT_EQ(theApp.RecentFiles(), recent);
        EXPECT_EQ(View()->m_pScena->m_nVertices, 3);
    }
    // One message for each path, in the order of the loop, so index 1 belongs to broken.dat.
    ASSERT_EQ(m_messages.m_texts.size(), 3u);
    EXPECT_NE(m_messages.m_texts[1].find("na riadku 4"), std::string::npos)
        << m_messages.m_texts[1];
}

TEST_F(Window, LargeFilesLoadBehindAProgressDialog) {
    const auto saved = CVIDORDoc::s_progressFromBytes;
    CVIDORDoc::s_progressFromBytes = 0; // every file counts as large here
    bool sawProgress = false;
    // Only looks at the dialog and leaves it alone. The event loop that runs during the load has
    // to fire this timer; a load that blocked the window would leave sawProgress false.
    auto watch = [&] {
        if (auto* p = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget()))
            sawProgress = p->isVisible();
    };
    QTimer::singleShot(0, watch);
    const std::string good = Write("big.asc", kTriangleAsc);
    ASSERT_NE(theApp.OpenDocumentFile(QString::fromStdString(good)), nullptr);
    EXPECT_TRUE(sawProgress);
    EXPECT_TRUE(View()->m_pScena->SidesPrepared()); // built while loading
    EXPECT_EQ(View()->m_pScena->m_nVertices, 3);
    EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("big.asc - VIDORAMA"));
    // A broken large file: its message, and the scene, title and list as they were.
    QTimer::singleShot(0, watch);
    const std::string bad = Write("bad.dat", "1\n3 1\n0 0 0\n1 x 0\n");
    EXPECT_EQ(theApp.OpenDocumentFile(QString::fromStdString(bad)), nullptr);
    ASSERT_EQ(m_messages.m_texts.size(), 1u);
    EXPECT_NE(m_messages.m_texts[0].find("na riadku 4"), std::string::npos);
    EXPECT_EQ(View()->m_pScena->m_nVertices, 3);
    EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("big.asc - VIDORAMA"));
    // The threshold is static and outlives this window. Left at 0 it would put every later test's
    // load behind the progress dialog.
    CVIDORDoc::s_progressFromBytes = saved;
}

// Models in other formats open like scenes: from the program, by a drop, and a slow import
// can be stopped without losing the scene shown.
TEST_F(Window, ModelsOpenByNameAndByDropAndImportsCanBeCancelled) {
    ASSERT_NE(theApp.OpenDocumentFile(SourcePath("tests/import/quads.obj").c_str()), nullptr);
    // The title says what was read.
    EXPECT_EQ(Frame()->windowTitle(),
              QStringLiteral("quads.obj (Wavefront OBJ, steny: 6, vrcholy: 8) - VIDORAMA"));
    EXPECT_EQ(View()->m_pScena->m_nFaces, 6);
    // A model from another program opens in its own look, and Reset returns to it; the
    // program's own scenes open in surfaces.
    EXPECT_EQ(View()->m_camera.m_nModel, 3);
    // Another drawing than the model's own, so that the Reset below has something to undo.
    View()->m_camera.m_nModel = 1;
    Send(ID_SCENA);
    Click(g_pDlgScena, IDC_RESET);
    EXPECT_EQ(View()->m_camera.m_nModel, 3);
    Click(g_pDlgScena, IDC_ZAVRIET);
    // The view comes from a model drawn in look 3; one of the program's own scenes must bring it
    // back to surfaces, drawing 2.
    ASSERT_NE(theApp.OpenDocumentFile(SourcePath("tests/asc/crlf_tabs.asc").c_str()), nullptr);
    EXPECT_EQ(View()->m_camera.m_nModel, 2);
    View()->m_camera.m_nModel = 1; // our own scenes keep the drawing chosen
    ASSERT_NE(theApp.OpenDocumentFile(SourcePath("tests/asc/labels_nospace.asc").c_str()), nullptr);
    EXPECT_EQ(View()->m_camera.m_nModel, 1);
    // Shows a model again before the drop. This second opening of quads.obj also gives the second
    // of the two messages counted further down.
    ASSERT_NE(theApp.OpenDocumentFile(SourcePath("tests/import/quads.obj").c_str()), nullptr);

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(SourcePath("tests/import/off.off")))});
    // The enter event is sent first, as in a real drag, and has to be accepted: Qt offers the drop
    // only to a widget that took it.
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Frame(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Frame(), &drop);
    // Lets anything the drop handler has queued run before the title is read.
    QApplication::processEvents();
    EXPECT_EQ(Frame()->windowTitle(),
              QStringLiteral("off.off (OFF, steny: 2, vrcholy: 5) - VIDORAMA"));
    EXPECT_EQ(View()->m_pScena->m_nFaces, 2);
    EXPECT_EQ(theApp.RecentFiles().value(0).toStdString(), SourcePath("tests/import/off.off"));

    // quads.obj names a material library that is missing: the user hears it each time.
    ASSERT_EQ(m_messages.m_texts.size(), 2u);
    EXPECT_NE(m_messages.m_texts[0].find("missing.mtl"), std::string::npos);
    m_messages.m_texts.clear();
    // A broken model: the importer's reason with the file's name; scene and title stay.
    ASSERT_EQ(theApp.OpenDocumentFile(SourcePath("tests/import/bad/garbage.glb").c_str()), nullptr);
    ASSERT_EQ(m_messages.m_texts.size(), 1u);
    EXPECT_NE(m_messages.m_texts[0].find("garbage.glb"), std::string::npos);
    EXPECT_EQ(Frame()->windowTitle(),
              QStringLiteral("off.off (OFF, steny: 2, vrcholy: 5) - VIDORAMA"));

    // "Zrušiť" on an import that takes its time: nothing said, nothing changed.
    const std::string slow = Write("slow-import", "#!/bin/sh\nexec sleep 30\n");
    // The script is run as a program, so it needs the right to execute.
    fs::permissions(slow, fs::perms::owner_all);
    ::setenv("VIDORAMA_IMPORT", slow.c_str(), 1);
    const auto saved = CVIDORDoc::s_progressFromBytes;
    CVIDORDoc::s_progressFromBytes = 0;
    QString button;
    // Waits 300 ms, so that the load is under way and its dialog is open before the button is
    // looked for.
    QTimer::singleShot(300, [&] {
        if (auto* p = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget())) {
            auto* cancel = p->findChild<QPushButton*>();
            button = cancel->text();
            cancel->click();
        }
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(theApp.OpenDocumentFile(SourcePath("tests/import/box.fbx").c_str()), nullptr);
    // Well below the 30 seconds of the script, so the call can only have returned because the
    // import was stopped.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    ::unsetenv("VIDORAMA_IMPORT");
    CVIDORDoc::s_progressFromBytes = saved;
    EXPECT_EQ(button, QStringLiteral("Zrušiť"));
    // Still the one message from garbage.glb; the cancelled import adds none.
    EXPECT_EQ(m_messages.m_texts.size(), 1u);
    EXPECT_EQ(Frame()->windowTitle(),
              QStringLiteral("off.off (OFF, steny: 2, vrcholy: 5) - VIDORAMA"));
    EXPECT_EQ(View()->m_pScena->m_nFaces, 2);
}

TEST_F(Window, OpenDialogListsAllFilesFirstThenTheModels) {
    QStringList filters;
    QString selected;
    // Queued before the command, as in WithModal(): the file dialog runs its own loop, in which
    // the filters are read and the dialog is rejected so that Send() can return.
    QTimer::singleShot(0, [&] {
        if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            filters = d->nameFilters();
            selected = d->selectedNameFilter();
            d->reject();
        }
    });
    Send(ID_FILE_OPEN);
    // If no dialog was found the list is empty, and the ASSERT stops the test before filters[0] is
    // read.
    ASSERT_EQ(filters.size(), 2) << filters.join(QStringLiteral("|")).toStdString();
    EXPECT_EQ(filters[0], QStringLiteral("All Files (*.*)"));
    EXPECT_EQ(selected, filters[0]);
    for (const char* ext : {"*.dat", "*.asc", "*.obj", "*.stl", "*.ply", "*.glb", "*.fbx"})
        EXPECT_TRUE(filters[1].contains(QLatin1String(ext))) << ext;
}

// The toolkit's own texts (file dialog labels, standard buttons) speak Slovak; what the
// program names itself ("Open", "All Files (*.*)") stays as it is.
TEST_F(Window, ToolkitTextsAreSlovak) {
    // Installed before the dialog opens, because its labels are translated as it is built.
    ASSERT_TRUE(InstallSlovakToolkitTexts());
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Zrušiť"));
    // Asks only that the text differs from its English source, so another wording of the Slovak
    // translation does not fail the test.
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "Files of type:"),
              QStringLiteral("Files of type:"));
    QString title, cancel;
    QTimer::singleShot(0, [&] {
        if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            title = d->windowTitle();
            for (auto* b : d->findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("Zrušiť"))
                    cancel = b->text();
            d->reject();
        }
    });
    Send(ID_FILE_OPEN);
    EXPECT_EQ(title, QStringLiteral("Open"));
    EXPECT_EQ(cancel, QStringLiteral("Zrušiť"));
}

// Control dialogs are tool windows of the main window; minimising one closes it, and the
// main window is never left minimised with it.
TEST_F(Window, MinimisingAControlDialogClosesItAndKeepsTheWindow) {
    Send(ID_OBJEKTIV);
    CDlgObjektiv* d = g_pDlgObjektiv;
    ASSERT_TRUE(d->isVisible());
    EXPECT_TRUE(d->windowFlags().testFlag(Qt::Tool));
    d->showMinimized();
    Frame()->showMinimized();
    // Hiding the dialog and restoring the window may each queue further events, so one pass need
    // not be enough.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(Frame()->isMinimized());
    Send(ID_OBJEKTIV); // and it opens again as before
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->isMinimized());
}

// The keys and the toolbar reach the commands the menu does.
TEST_F(Window, AcceleratorsAndToolbarReachTheirCommands) {
    // Shortcuts fire only in the active window. On the offscreen platform there is no user to
    // activate it, so the test does it.
    Frame()->activateWindow();
    QApplication::setActiveWindow(Frame());
    bool opened = false;
    QTimer::singleShot(0, [&] {
        if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            opened = true;
            d->reject();
        }
    });
    QTest::keyClick(Frame(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(opened);

    const std::string path = Write("keep.dat", kTriangle);
    theApp.OpenDocumentFile(QString::fromStdString(path));
    // The time is compared as well as the content, since writing the same bytes again would leave
    // the content equal.
    const auto stamp = fs::last_write_time(path);
    QTest::keyClick(Frame(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(ReadFile(path), kTriangle);
    EXPECT_EQ(fs::last_write_time(path), stamp);

    // The toolbar's lens button opens the lens dialog.
    EXPECT_FALSE(g_pDlgObjektiv->isVisible());
    // The button is found by the command id kept in the action's data, as most buttons have no tip
    // to search by.
    for (QAction* a : Frame()->m_toolBar->actions())
        if (a->data().toUInt() == ID_OBJEKTIV) {
            if (auto* b = qobject_cast<QToolButton*>(Frame()->m_toolBar->widgetForAction(a)))
                QTest::mouseClick(b, Qt::LeftButton);
            break;
        }
    EXPECT_TRUE(g_pDlgObjektiv->isVisible());
}

// The picture is drawn about the middle of the view, whatever its size.
TEST_F(Window, ResizingMovesThePicturesCentre) {
    // An odd size is included because the centre is a whole pixel: 901 / 2 = 450 and 333 / 2 =
    // 166.
    for (const QSize size : {QSize(500, 400), QSize(901, 333)}) {
        Frame()->resize(size);
        QApplication::processEvents();
        // The aim's screen position is worked out while drawing, so a frame of the new size has to
        // be drawn before sx and sy are read.
        View()->repaint();
        const Vertex& aim = View()->m_pScena->m_aim; // the start camera looks at the aim
        EXPECT_EQ(aim.sx, g_nScreenWidth / 2);
        EXPECT_EQ(aim.sy, g_nScreenHeight / 2);
        EXPECT_EQ(g_nScreenWidth, View()->width());
    }
}

// An "&" in a file's name is shown, not taken for an access letter.
TEST_F(Window, AmpersandInARecentFileName) {
    const std::string path = Write("a&b.dat", kTriangle);
    ASSERT_NE(theApp.OpenDocumentFile(QString::fromStdString(path)), nullptr);
    QMenu* popup = Frame()->menuBar()->actions()[0]->menu();
    bool found = false;
    // Qt shows "&&" in a menu text as one "&" and takes a single one for an access letter. The
    // title below needs no doubling.
    for (QAction* a : popup->actions())
        found = found || a->text().endsWith(QStringLiteral("a&&b.dat"));
    EXPECT_TRUE(found);
    EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("a&b.dat - VIDORAMA"));
}

TEST_F(Window, RecentFilesHoldSixAndOutliveTheRun) {
    std::vector<std::string> paths;
    // Two files more than the list holds, so the oldest, s0 and s1, must drop out and s7 to s2
    // remain, newest first.
    for (int i = 0; i < 8; ++i)
        paths.push_back(Write("s" + std::to_string(i) + ".dat", kTriangle));
    for (const auto& p : paths)
        theApp.OpenDocumentFile(QString::fromStdString(p));
    QStringList expected;
    for (int i = 7; i >= 2; --i)
        expected << QString::fromStdString(paths[static_cast<std::size_t>(i)]);
    EXPECT_EQ(theApp.RecentFiles(), expected);
    // A second settings object reads what was stored, apart from the list in memory. The keys
    // count from 1, so File6 holds expected[5].
    QSettings settings(QStringLiteral("Local AppWizard-Generated Applications"),
                       QStringLiteral("VIDORAMA"));
    EXPECT_EQ(settings.value(QStringLiteral("Recent File List/File1")).toString(), expected[0]);
    EXPECT_EQ(settings.value(QStringLiteral("Recent File List/File6")).toString(), expected[5]);

    // Start() keeps the settings; only SetUp clears them. The new instance therefore has to read
    // the list back.
    ASSERT_TRUE(Start({}));
    EXPECT_EQ(theApp.RecentFiles(), expected);
    QMenu* popup = Frame()->menuBar()->actions()[0]->menu();
    EXPECT_TRUE(popup->actions()[3]->text().endsWith(QStringLiteral("s7.dat")));
    // The recent-file command opens the listed file.
    Send(ID_FILE_MRU_FILE1 + 3);
    // The commands count from the newest file: +3 is the fourth of s7, s6, s5, s4.
    EXPECT_TRUE(Frame()->windowTitle().startsWith(QStringLiteral("s4.dat")));
}

TEST_F(Window, SaveWritesNothing) {
    const std::string path = Write("keep.dat", kTriangle);
    theApp.OpenDocumentFile(QString::fromStdString(path));
    const auto stamp = fs::last_write_time(path);
    Send(ID_FILE_SAVE);
    Send(ID_FILE_SAVE_AS);
    EXPECT_EQ(ReadFile(path), kTriangle);
    EXPECT_EQ(fs::last_write_time(path), stamp);
    EXPECT_TRUE(m_messages.m_texts.empty());
}

// A window started on a panorama kind draws it, turns it with a drag, shows no mark in the
// lens dialog (whose six choices are the other kinds), and its Reset returns to linear.
TEST_F(Window, PanoramaKindFromTheCommandLine) {
    CVIDORView::s_startProjection = PK_EQUIRECTANGULAR;
    const bool started = Start({});
    // Put back before the ASSERT, so that a failed start does not leave the static at the panorama
    // for later tests.
    CVIDORView::s_startProjection = PK_LINEAR;
    ASSERT_TRUE(started);
    CameraState& c = View()->m_camera;
    EXPECT_EQ(c.m_nProjection, PK_EQUIRECTANGULAR);
    // A copy of its own, so that the frames drawn by the drag cannot alter the picture it is
    // compared with.
    const QImage first = View()->Frame().copy();
    Mouse(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, {300, 100}, Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, {300, 100}, Qt::LeftButton, Qt::NoButton);
    // 200 pixels at 400 to the radian give 0.5, the same rate as in the linear projection.
    EXPECT_EQ(c.m_fYaw, 0.5f);
    EXPECT_NE(View()->Frame(), first);
    Send(ID_OBJEKTIV);
    CDlgObjektiv* d = g_pDlgObjektiv;
    for (int id : {IDC_1002, IDC_1003, IDC_1004, IDC_1005, IDC_1006, IDC_1009})
        EXPECT_FALSE(Checked(d, id));
    Click(d, IDC_RESET);
    EXPECT_EQ(c.m_nProjection, PK_LINEAR);
    Click(d, IDC_ZAVRIET);
}

TEST_F(Window, CommandLine) {
    const std::string path = Write("cmd.asc", kTriangleAsc);
    ASSERT_TRUE(Start({QString::fromStdString(path)}));
    EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("cmd.asc - VIDORAMA"));
    EXPECT_EQ(View()->m_pScena->m_nVertices, 3);
    // A file named on the command line that is missing or cannot be read stops the start
    // altogether, where the same failure in a running window only gives a message.
    EXPECT_FALSE(Start({QString::fromStdString((m_dir / "missing.dat").string())}));
    EXPECT_FALSE(Start({QString::fromStdString(Write("bad.dat", "1\n0 1\n"))}));
    EXPECT_GE(m_messages.m_texts.size(), 2u);
}

// A model from another program opens at its start view in the current projection: the
// start angles, aimed at the middle of its box, far enough to be whole; the next model too,
// whatever the last one did to the camera. A scene of our own keeps the camera as it is.
TEST_F(Window, OpeningAModelPutsTheCameraAtItsStartView) {
    CameraState& c = View()->m_camera;
    // A camera far from the start view in all its values, so that each one the opening sets, and
    // each one it must leave alone, can be told apart.
    c.m_fYaw = 2.0f;
    c.m_fPitch = -1.0f; // upside down
    c.m_fRoll = 0.5f;
    c.m_nDistance = 77;
    c.m_nProjection = PK_SPH_EQUIDISTANT;
    c.m_nZoom = 150;
    // Two models in a row: the second proves that the changes made at the end of the first pass
    // are undone.
    for (const char* model : {"tests/import/letter_f.stl", "tests/import/letter_f_yup.obj"}) {
        SCOPED_TRACE(model);
        ASSERT_NE(theApp.OpenDocumentFile(SourcePath(model).c_str()), nullptr);
        QApplication::processEvents();
        EXPECT_EQ(c.m_fYaw, 0.0f);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(c.m_fPitch), 0x3FC90FD8u);
        EXPECT_EQ(c.m_fRoll, 0.0f);
        EXPECT_EQ(c.m_nProjection, PK_SPH_EQUIDISTANT); // the lens stays the user's
        EXPECT_EQ(c.m_nZoom, 150);
        const Vertex middle = BoxMiddle(*View()->m_pScena);
        EXPECT_EQ(View()->m_pScena->m_aim.x, middle.x);
        EXPECT_EQ(View()->m_pScena->m_aim.z, middle.z);
        // Worked out with the camera as it now stands and the size of the view, so the distance
        // fits this projection and this window, not a fixed frame.
        EXPECT_EQ(c.m_nDistance,
                  FramingDistance(c, *View()->m_pScena, middle, View()->width(), View()->height()));
        c.m_fYaw = 1.0f; // what the user does to this model does not carry over
        c.m_fPitch = 4.0f;
    }
    const std::string dat = Write("own.dat", kTriangle);
    ASSERT_NE(theApp.OpenDocumentFile(QString::fromStdString(dat)), nullptr);
    QApplication::processEvents();
    // Yaw 1 and pitch 4 are what the end of the loop left; opening a scene of the program's own
    // must not touch them.
    EXPECT_EQ(c.m_fYaw, 1.0f);
    EXPECT_EQ(c.m_fPitch, 4.0f);
    EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("own.dat - VIDORAMA"));
    // The up axis of the shown model can be chosen in the menu: only for a model.
    CCmdUI ui;
    Frame()->UpdateCommandUI(ID_OS_HORE_Y, ui);
    EXPECT_FALSE(ui.enabled);
}

// "Os hore modelu": the model is opened again with that axis up, at its start view.
TEST_F(Window, TheUpAxisOfAModelCanBeChosen) {
    ASSERT_NE(theApp.OpenDocumentFile(SourcePath("tests/import/letter_f.obj").c_str()), nullptr);
    EXPECT_EQ(Doc()->m_modelInfo.usedUp, 'y');
    CCmdUI ui;
    Frame()->UpdateCommandUI(ID_OS_HORE_Y, ui);
    EXPECT_TRUE(ui.enabled && ui.checkable && ui.checked);
    // Turned away from 0, so that the check below shows the start view was set again when the
    // model was reopened.
    View()->m_camera.m_fYaw = 1.0f;
    Send(ID_OS_HORE_Z); // this OBJ was written z up
    QApplication::processEvents();
    EXPECT_EQ(Doc()->m_modelInfo.usedUp, 'z');
    EXPECT_EQ(View()->m_camera.m_fYaw, 0.0f);
    CCmdUI z;
    Frame()->UpdateCommandUI(ID_OS_HORE_Z, z);
    EXPECT_TRUE(z.checked);
    // Standing, the letter is taller than it is deep: its z spans the whole scale.
    int lo[3], hi[3];
    ASSERT_TRUE(View()->m_pScena->Bounds(lo, hi));
    EXPECT_EQ(hi[2] - lo[2], 2000);
    EXPECT_EQ(theApp.RecentFiles().size(), 1); // the same file, not a second entry
    EXPECT_TRUE(m_messages.m_texts.empty());
}

// The wheel, the pan, the arrow and +/- keys and the frame key move the camera as other
// viewers do; every move is drawn at once.
TEST_F(Window, WheelPanKeysAndFraming) {
    CameraState& c = View()->m_camera;
    CScena& scene = *View()->m_pScena;
    const int frames = View()->m_nFramesDrawn;
    // An angle of 120 is one notch of an ordinary wheel in Qt's units, turned away from the user,
    // which brings the camera nearer.
    QWheelEvent wheel(QPointF(100, 100), QPointF(View()->mapToGlobal(QPoint(100, 100))), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(View(), &wheel);
    EXPECT_LT(c.m_nDistance, 1000);
    EXPECT_GT(View()->m_nFramesDrawn, frames);
    const int nearer = c.m_nDistance;
    QTest::keyClick(View(), Qt::Key_Minus);
    EXPECT_GT(c.m_nDistance, nearer);
    QTest::keyClick(View(), Qt::Key_Right);
    // One press of the arrow turns as much as a drag of 20 pixels, 20 / 400 = 0.05.
    EXPECT_FLOAT_EQ(c.m_fYaw, 20.0f / 400);
    QTest::keyClick(View(), Qt::Key_Up);
    EXPECT_GT(c.m_fPitch, PROJ_HALF_PI);

    // The middle button and Shift with the left pan the aim point; neither turns the camera.
    const Vertex before = scene.m_aim;
    const float yaw = c.m_fYaw;
    Mouse(QEvent::MouseButtonPress, {200, 200}, Qt::MiddleButton, Qt::MiddleButton);
    Mouse(QEvent::MouseMove, {260, 200}, Qt::NoButton, Qt::MiddleButton);
    Mouse(QEvent::MouseButtonRelease, {260, 200}, Qt::MiddleButton, Qt::NoButton);
    EXPECT_NE(scene.m_aim.x, before.x);
    EXPECT_EQ(c.m_fYaw, yaw);
    const Vertex panned = scene.m_aim;
    // Built by hand because Mouse() sends its events without modifiers.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(200, 200),
                      QPointF(View()->mapToGlobal(QPoint(200, 200))), Qt::LeftButton,
                      Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(View(), &press);
    // This move no longer carries Shift: the press decides between panning and turning, and the
    // choice lasts until the release.
    Mouse(QEvent::MouseMove, {200, 150}, Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, {200, 150}, Qt::LeftButton, Qt::NoButton);
    EXPECT_NE(scene.m_aim.z, panned.z);
    EXPECT_EQ(c.m_fYaw, yaw);
    // The pan must not have set the flag of the left drag, or moves would turn the camera too.
    EXPECT_EQ(g_bLeftDrag, 0);

    // F frames the scene from where the camera looks, Home too; the direction stays.
    c.m_nDistance = 40;
    // Sent to the frame and not to the view, because F is a shortcut of the menu command, which is
    // called by its id below.
    QTest::keyClick(Frame(), Qt::Key_F);
    EXPECT_EQ(scene.m_aim.x, BoxMiddle(scene).x);
    EXPECT_EQ(c.m_nDistance,
              FramingDistance(c, scene, scene.m_aim, View()->width(), View()->height()));
    EXPECT_EQ(c.m_fYaw, yaw);
    c.m_nDistance = 40;
    Send(ID_ZARAMOVAT);
    EXPECT_GT(c.m_nDistance, 40);
}

// "Uložiť obrázok...": the picture the view shows, as PNG or JPEG, where the user says, and
// nothing else written; an old file is replaced whole.
TEST_F(Window, SavingThePictureWritesJustThatPicture) {
    Send(ID_POLOHA_KAMERY); // with its overlay, as shown
    // A folder holding nothing else, so that its listing shows whatever the save leaves behind, a
    // temporary file included.
    const fs::path out = m_dir / "pictures" / "view.png";
    fs::create_directories(out.parent_path());
    QString title;
    QTimer::singleShot(0, [&] {
        if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            title = d->windowTitle();
            d->selectFile(QString::fromStdString(out.string()));
            // accept() is protected in QFileDialog, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(d, "accept");
        }
    });
    Send(ID_ULOZIT_OBRAZOK);
    EXPECT_EQ(title, QStringLiteral("Uložiť obrázok"));
    QImage saved(QString::fromStdString(out.string()));
    ASSERT_FALSE(saved.isNull());
    // QImage compares the format as well as the pixels, and a loaded PNG may have another one;
    // converting it leaves only the pixels to differ.
    EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), View()->Frame());
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(out.parent_path()))
        files.push_back(e.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"view.png"});
    // An existing file is replaced by the whole new picture.
    std::ofstream(out) << "old";
    QString error;
    EXPECT_TRUE(View()->SavePicture(QString::fromStdString(out.string()), error));
    EXPECT_EQ(QImage(QString::fromStdString(out.string())).convertToFormat(QImage::Format_RGB32),
              View()->Frame());
    // JPEG by its ending; a name of another kind is refused, nothing written.
    EXPECT_TRUE(View()->SavePicture(QString::fromStdString((m_dir / "v.jpeg").string()), error));
    EXPECT_EQ(QImageReader(QString::fromStdString((m_dir / "v.jpeg").string())).format(),
              QByteArray("jpeg"));
    EXPECT_FALSE(View()->SavePicture(QString::fromStdString((m_dir / "v.bmp").string()), error));
    EXPECT_FALSE(fs::exists(m_dir / "v.bmp"));
    EXPECT_FALSE(View()->SavePicture(QStringLiteral("/nonexistent-dir/v.png"), error));
    EXPECT_TRUE(m_messages.m_texts.empty());
}

TEST_F(Window, DefaultSceneFallsBackToTheInstalledCopyOnlyWhenMissing) {
    fs::remove(m_dir / "dom.dat");
    ASSERT_TRUE(Start({}));
    // The same 84 vertices as dom.dat gives elsewhere, now without the copy in the current
    // directory and without any message.
    EXPECT_EQ(View()->m_pScena->m_nVertices, 84);
    EXPECT_TRUE(m_messages.m_texts.empty());
    // The file announces three vertices and holds one. As it exists, the installed copy must not
    // take its place: the program starts with an empty scene and one message.
    Write("dom.dat", "1\n3 1\n0 0 0\n");
    ASSERT_TRUE(Start({}));
    EXPECT_EQ(View()->m_pScena->m_nVertices, 0);
    ASSERT_EQ(m_messages.m_texts.size(), 1u);
    EXPECT_NE(m_messages.m_texts[0].find("dom.dat"), std::string::npos);
}

// A main of its own, because the environment has to be set before QApplication is built, which
// picks the platform then. The test that stands below it is registered before main runs, so
// RUN_ALL_TESTS includes it.
int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The settings go to a directory of this process, so clearing them in SetUp does not touch
    // those of the user.
    const fs::path config =
        fs::temp_directory_path() / ("vidorama-gui-config-" + std::to_string(::getpid()));
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    // The windows have to go before `app` is destroyed, since widgets need a living QApplication.
    // The settings directory is removed after that, when nothing writes to it any more.
    theApp.ExitInstance();
    fs::remove_all(config);
    return status;
}

// In the model's own look a frame drawn as the camera moves is the quick one, and the whole
// picture follows once the camera rests; saving never keeps the quick one.
TEST_F(Window, TheModelsLookRedrawsWholeOnceTheCameraRests) {
    ASSERT_NE(theApp.OpenDocumentFile(SourcePath("tests/import/checker_cube.glb").c_str()),
              nullptr);
    ASSERT_EQ(View()->m_camera.m_nModel, 3);
    View()->repaint();
    // Both pictures are copied, because the view goes on drawing while they are compared.
    const QImage whole = View()->Frame().copy();
    View()->Redraw();
    const QImage quick = View()->Frame().copy();
    EXPECT_NE(quick, whole); // one sample a pixel: the edges are not smoothed
    const int frames = View()->m_nFramesDrawn;
    // qWait keeps the event loop running, which the delayed whole frame needs; a plain sleep would
    // hold it back.
    QTest::qWait(600);
    EXPECT_GT(View()->m_nFramesDrawn, frames);
    EXPECT_EQ(View()->Frame(), whole);
    // Leaves a quick frame on the screen, so that SavePicture has to draw the whole one itself to
    // match.
    View()->Redraw();
    const std::string path = Write("saved.png", "");
    QString error;
    ASSERT_TRUE(View()->SavePicture(QString::fromStdString(path), error)) << error.toStdString();
    EXPECT_EQ(QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32), whole);
}
