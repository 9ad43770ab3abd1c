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
bool LoadWithProgress(CScena& target, const QString& path, bool asc) {
    const std::string native = path.toStdString();
    CScena loaded;
    std::atomic<std::size_t> bytesRead{0};
    std::atomic<bool> done{false};
    bool ok = false;
    std::mutex lock;
    std::vector<std::string> messages;
    const MessageHandler previous = SetMessageHandler([&](const std::string& text) {
        const std::lock_guard<std::mutex> guard(lock);
        messages.push_back(text);
    });
    std::thread worker([&] {
        const LoadProgressScope scope(bytesRead);
        ok = asc ? loaded.LoadAsc(native.c_str()) : loaded.LoadDat(native.c_str());
        done = true;
    });

    const double total = std::max<double>(1.0, static_cast<double>(QFileInfo(path).size()));
    QProgressDialog progress(
        QStringLiteral("Načítava sa scéna „%1“…").arg(QFileInfo(path).fileName()), QString(), 0,
        1000, QApplication::activeWindow());
    progress.setWindowTitle(QStringLiteral("VIDORAMA"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.show();
    do {
        progress.setValue(static_cast<int>(1000.0 * static_cast<double>(bytesRead.load()) / total));
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!done)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (!done);
    worker.join();
    progress.close();

    SetMessageHandler(previous);
    for (const std::string& text : messages)
        AfxMessageBox(text);
    if (ok)
        target.TakeModelFrom(loaded);
    return ok;
}

} // namespace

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
    const bool asc = kind == SceneKind::Asc;
    // A file the reader rejects leaves the scene as it was and is not taken as opened, so the
    // title and the recent-file list stay too.
    if (QFileInfo(path).size() >= s_progressFromBytes)
        return LoadWithProgress(*m_pScena, path, asc);
    return asc ? m_pScena->LoadAsc(native.c_str()) : m_pScena->LoadDat(native.c_str());
}
