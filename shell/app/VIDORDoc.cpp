#include "app/VIDORDoc.h"

#include "frame/Resource.h"
#include "load/SceneFile.h"
#include "load/SceneKind.h"
#include "scene/MessageBox.h"
#include "view/VIDORView.h"

#include <QApplication>
#include <QFileInfo>
#include <QLocale>
#include <QProgressDialog>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

std::int64_t CVIDORDoc::s_progressFromBytes = 10 * 1024 * 1024;

namespace {

// Reads a large file on a worker thread into a scene of its own, behind a modal progress
// dialog: the window keeps repainting, no command, drag or dialog click runs in the middle
// of the load, and the scene shown is replaced only when the whole file has been read.
// "Zrušiť" (or Esc) stops the load at whatever stage it is and keeps the scene shown.
LoadOutcome LoadWithProgress(CScena& target, const QString& path, const LoadOptions& options,
                             bool showAtOnce, SceneInfo& info) {
    const std::string native = path.toStdString();
    CScena loaded;
    std::atomic<std::size_t> progressMade{0};
    std::atomic<bool> done{false}, cancel{false};
    LoadOutcome outcome = LoadOutcome::Failed;
    LoadReport report; // the worker's until it is done
    std::thread worker([&] {
        const LoadProgressScope scope(progressMade, &cancel);
        outcome = LoadSceneFile(loaded, native, options, &info, report);
        try {
            if (outcome == LoadOutcome::Loaded)
                loaded.PrepareSides(); // here rather than in the first curved frame
        } catch (const LoadCancelled&) {
            outcome = LoadOutcome::Cancelled;
        }
        done = true;
    });

    QProgressDialog progress(
        QStringLiteral("Načítava sa scéna „%1“…").arg(QFileInfo(path).fileName()),
        QStringLiteral("Zrušiť"), 0, 1000, QApplication::activeWindow());
    progress.setWindowTitle(QStringLiteral("VIDORAMA"));
    progress.setWindowModality(Qt::ApplicationModal);
    // A small import is over before a dialog could be read; it appears only if it takes long.
    progress.setMinimumDuration(showAtOnce ? 0 : 400);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    QObject::connect(&progress, &QProgressDialog::canceled, [&] { cancel = true; });
    if (showAtOnce)
        progress.show();
    do {
        progress.setValue(static_cast<int>(progressMade.load() * 1000 / kLoadProgressWhole));
        // Until the modal dialog is up, the window must not take clicks or keys.
        QApplication::processEvents(
            progress.isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents, 20);
        if (progress.wasCanceled())
            cancel = true;
        if (!done)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (!done);
    worker.join();
    // Asked to stop after the last report the load made, it may have finished anyway: the
    // user's word counts. (Closing the dialog below counts as a cancel of its own.)
    if (cancel && outcome == LoadOutcome::Loaded)
        outcome = LoadOutcome::Cancelled;
    progress.close();

    for (const std::string& text : report.messages)
        AfxMessageBox(text);
    if (outcome == LoadOutcome::Loaded)
        target.TakeModelFrom(loaded);
    return outcome;
}

} // namespace

LoadOptions CVIDORDoc::s_loadOptions;

namespace {

// A load on this thread, what it says shown in the window's message boxes.
LoadOutcome LoadShowingMessages(CScena& scene, const std::string& path, const LoadOptions& options,
                                SceneInfo& info) {
    LoadReport report;
    const LoadOutcome outcome = LoadSceneFile(scene, path, options, &info, report);
    for (const std::string& text : report.messages)
        AfxMessageBox(text);
    return outcome;
}

} // namespace

// The view's side of the document, defined here so that the view needs no more of the
// document than its framework base.
CVIDORDoc* CVIDORView::GetDocument() const {
    return static_cast<CVIDORDoc*>(m_pDocument);
}

void HandSceneToDocument(CDocument* document, CScena* scene) {
    if (auto* doc = static_cast<CVIDORDoc*>(document))
        doc->m_pScena = scene;
}

QString DescribeModelBriefly(const SceneInfo& info) {
    const QLocale slovak(QLocale::Slovak);
    QString text = QString::fromStdString(info.format);
    if (info.triangles + info.quads > 0)
        text += QStringLiteral(", steny: %1")
                    .arg(slovak.toString(qulonglong(info.triangles + info.quads)));
    if (info.lines > 0)
        text += QStringLiteral(", čiary: %1").arg(slovak.toString(qulonglong(info.lines)));
    text += QStringLiteral(", vrcholy: %1").arg(slovak.toString(qulonglong(info.sceneVertices)));
    return text;
}

CVIDORDoc::CVIDORDoc() {
    const struct {
        unsigned command;
        char axis;
    } kUp[] = {{ID_OS_HORE_X, 'x'}, {ID_OS_HORE_Y, 'y'}, {ID_OS_HORE_Z, 'z'}};
    for (const auto& u : kUp) {
        OnCommand(u.command, [this, axis = u.axis] { ReopenWithUp(axis); });
        OnUpdateCommand(u.command, [this, axis = u.axis](CCmdUI& ui) {
            // Only a model from another program has an up axis to choose.
            ui.enabled = m_bModelInfo && m_pScena && m_pScena->m_bImported;
            ui.checkable = true;
            ui.checked = ui.enabled && m_modelInfo.usedUp == axis;
        });
    }
}

void CVIDORDoc::ReopenWithUp(char up) {
    if (!m_bModelInfo || !m_pScena || !m_pScena->m_bImported || GetPathName().isEmpty() ||
        m_modelInfo.usedUp == up)
        return;
    m_nextUp = up;
    if (CWinApp* app = AfxGetApp())
        app->OpenDocumentFile(GetPathName());
    m_nextUp = 0;
}

bool CVIDORDoc::OnNewDocument() {
    return CDocument::OnNewDocument();
}

void CVIDORDoc::SetPathName(const QString& path) {
    CDocument::SetPathName(path);
    if (m_bModelInfo)
        SetTitle(GetTitle() + QStringLiteral(" (") + DescribeModelBriefly(m_modelInfo) +
                 QStringLiteral(")"));
}

bool CVIDORDoc::OnOpenDocument(const QString& path) {
    if (!CDocument::OnOpenDocument(path))
        return false;
    const std::string native = path.toStdString();
    const SceneKind kind = SceneKindOfPath(native);
    if (kind == SceneKind::Unknown) {
        m_bModelInfo = false;
        AfxMessageBox(kWrongInputFileText);
        return true;
    }
    if (!m_pScena)
        return false;
    LoadOptions options = s_loadOptions;
    if (m_nextUp)
        options.up = m_nextUp;
    // A file the reader rejects, or whose loading the user stops, leaves the scene as it was
    // and is not taken as opened, so the title and the recent-file list stay too. Imports
    // always show the dialog: the importer runs apart and may take its time on any size.
    const bool large = QFileInfo(path).size() >= s_progressFromBytes;
    SceneInfo info;
    const LoadOutcome outcome = large || kind == SceneKind::Imported
                                    ? LoadWithProgress(*m_pScena, path, options, large, info)
                                    : LoadShowingMessages(*m_pScena, native, options, info);
    if (outcome != LoadOutcome::Loaded)
        return false;
    m_bModelInfo = m_pScena->m_bImported;
    m_modelInfo = info;
    UpdateAllViews(m_pScena->m_bImported ? HINT_MODEL_OPENED : HINT_SCENE_OPENED);
    return true;
}
