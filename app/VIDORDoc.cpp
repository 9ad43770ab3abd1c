#include "app/VIDORDoc.h"

#include "platform/MessageBox.h"
#include "scene/SceneFile.h"
#include "scene/SceneKind.h"

#include <QApplication>
#include <QFileInfo>
#include <QProgressDialog>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

std::int64_t CVIDORDoc::s_progressFromBytes = 10 * 1024 * 1024;

namespace {

// Reads a large file on a worker thread into a scene of its own, behind a modal progress
// dialog: the window keeps repainting, no command, drag or dialog click runs in the middle
// of the load, and the scene shown is replaced only when the whole file has been read.
// "Zrušiť" stops the reading and keeps the scene shown.
LoadOutcome LoadWithProgress(CScena& target, const QString& path, const LoadOptions& options,
                             bool showAtOnce) {
    const std::string native = path.toStdString();
    CScena loaded;
    std::atomic<std::size_t> bytesRead{0};
    std::atomic<bool> done{false}, cancel{false};
    LoadOutcome outcome = LoadOutcome::Failed;
    std::mutex lock;
    std::vector<std::string> messages;
    const MessageHandler previous = SetMessageHandler([&](const std::string& text) {
        const std::lock_guard<std::mutex> guard(lock);
        messages.push_back(text);
    });
    std::thread worker([&] {
        const LoadProgressScope scope(bytesRead, &cancel);
        outcome = LoadSceneFile(loaded, native, options);
        if (outcome == LoadOutcome::Loaded)
            loaded.PrepareSides(); // here rather than in the first curved frame
        done = true;
    });

    const double total = std::max<double>(1.0, static_cast<double>(QFileInfo(path).size()));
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
        progress.setValue(static_cast<int>(1000.0 * static_cast<double>(bytesRead.load()) / total));
        // Until the modal dialog is up, the window must not take clicks or keys.
        QApplication::processEvents(
            progress.isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents, 20);
        if (progress.wasCanceled())
            cancel = true;
        if (!done)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (!done);
    worker.join();
    progress.close();

    SetMessageHandler(previous);
    for (const std::string& text : messages)
        AfxMessageBox(text);
    if (outcome == LoadOutcome::Loaded)
        target.TakeModelFrom(loaded);
    return outcome;
}

} // namespace

LoadOptions CVIDORDoc::s_loadOptions;

bool CVIDORDoc::OnNewDocument() {
    return CDocument::OnNewDocument();
}

bool CVIDORDoc::OnOpenDocument(const QString& path) {
    if (!CDocument::OnOpenDocument(path))
        return false;
    const std::string native = path.toStdString();
    const SceneKind kind = SceneKindOfPath(native);
    if (kind == SceneKind::Unknown) {
        AfxMessageBox(kWrongInputFileText);
        return true;
    }
    if (!m_pScena)
        return false;
    // A file the reader rejects, or whose loading the user stops, leaves the scene as it was
    // and is not taken as opened, so the title and the recent-file list stay too. Imports
    // always show the dialog: the importer runs apart and may take its time on any size.
    const bool large = QFileInfo(path).size() >= s_progressFromBytes;
    if (large || kind == SceneKind::Imported)
        return LoadWithProgress(*m_pScena, path, s_loadOptions, large) == LoadOutcome::Loaded;
    return LoadSceneFile(*m_pScena, native, s_loadOptions) == LoadOutcome::Loaded;
}
