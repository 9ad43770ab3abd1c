// The framework layer over Qt Widgets.
#include "platform/Afx.h"

#include "platform/MessageBox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QTimer>
#include <QTranslator>
#include <QUrl>

#include <cmath>
#include <cstdio>
#include <cstring>

// Provides application, document, frame, view and dialog classes on top of Qt Widgets. Opening a
// file runs from CWinApp to its CSingleDocTemplate, which creates document, frame and view on
// first use and reuses them afterwards; a successful open then enters the recent-file list.
// Commands travel the other way, from the frame through view and document to the application,
// until one has a handler. The parts find the application through AfxGetApp, so the CWinApp object
// has to exist before the others are used. Dialogs are built from templates whose item order is
// also the order of their controls.
void TRACE(const char* text) {
    std::fputs(text, stderr);
}

// ---------------------------------------------------------------------------------------

bool CCmdTarget::OnCmdMsg(unsigned id) {
    // True means that a handler was found and run, not that it succeeded; SendCommand stops its
    // search on it.
    const auto it = m_messageMap.find(id);
    if (it == m_messageMap.end())
        return false;
    it->second();
    return true;
}

void CCmdTarget::OnCommand(unsigned id, std::function<void()> handler) {
    // A second registration for the same id replaces the first, which lets a handler set in the
    // CWinApp constructor be overridden later.
    m_messageMap[id] = std::move(handler);
}

// ---------------------------------------------------------------------------------------

bool CDocument::OnNewDocument() {
    m_strPathName.clear();
    SetTitle(QStringLiteral("Untitled"));
    return true;
}

bool CDocument::OnOpenDocument(const QString& path) {
    QFile file(path);
    // Only tests that the path is a regular file that opens for reading. The contents are not read
    // here, and path and title are left for the template to set once the open has succeeded.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        AfxMessageBox(("Súbor „" + path + "“ sa nedá otvoriť.").toStdString());
        return false;
    }
    return true;
}

bool CDocument::OnSaveDocument(const QString&) {
    return false;
}

void CDocument::SetTitle(const QString& title) {
    m_strTitle = title;
    // During start-up there may be no main window yet; the title is then just stored, and
    // UpdateFrameTitle picks it up later.
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd)
        app->m_pMainWnd->UpdateFrameTitle();
}

void CDocument::SetPathName(const QString& path) {
    m_strPathName = path;
    SetTitle(QFileInfo(path).fileName());
}

void CDocument::UpdateAllViews() {
    if (m_pView)
        m_pView->update();
}

// ---------------------------------------------------------------------------------------

CView::CView(QWidget* parent) : QWidget(parent) {}

bool CView::Create(QWidget* parent) {
    // A main window takes ownership of its central widget, so the view is then deleted together
    // with the frame.
    if (auto* frame = qobject_cast<QMainWindow*>(parent))
        frame->setCentralWidget(this);
    else
        setParent(parent);
    return true;
}

// ---------------------------------------------------------------------------------------

CFrameWnd::CFrameWnd() {
    setAcceptDrops(true);
}

namespace {

// The one local file a drag carries, or nothing.
QString DroppedFile(const QMimeData* data) {
    // Two files at once count as none. A folder passes here and is turned down later, when
    // OnOpenDocument asks for a regular file.
    if (!data || !data->hasUrls() || data->urls().size() != 1 ||
        !data->urls().first().isLocalFile())
        return {};
    return data->urls().first().toLocalFile();
}

} // namespace

void CFrameWnd::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void CFrameWnd::dropEvent(QDropEvent* event) {
    const QString path = DroppedFile(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    // Opened once the drop has finished, so the source program is not kept waiting.
    QTimer::singleShot(0, this, [path] {
        if (CWinApp* app = AfxGetApp())
            app->OpenDocumentFile(path);
    });
}

int CFrameWnd::OnCreate() {
    return 0;
}

void CFrameWnd::SendCommand(unsigned id) {
    // The order sets the priority: a handler in the view hides one with the same id in the
    // document, the frame or the application. An id that nobody handles is dropped silently.
    if (m_pView && m_pView->OnCmdMsg(id))
        return;
    if (m_pDocument && m_pDocument->OnCmdMsg(id))
        return;
    if (OnCmdMsg(id))
        return;
    if (CWinApp* app = AfxGetApp())
        app->OnCmdMsg(id);
}

void CFrameWnd::UpdateFrameTitle() {
    const QString app = AfxGetApp() ? AfxGetApp()->m_pszAppName : QStringLiteral("VIDORAMA");
    // A document titled "cube.stl" gives "cube.stl - " followed by the application name; without a
    // title the name stands alone.
    if (m_pDocument && !m_pDocument->GetTitle().isEmpty())
        setWindowTitle(m_pDocument->GetTitle() + QStringLiteral(" - ") + app);
    else
        setWindowTitle(app);
}

void CFrameWnd::closeEvent(QCloseEvent* event) {
    // Closing the frame ends the whole application, with no question asked here.
    event->accept();
    QApplication::quit();
}

// ---------------------------------------------------------------------------------------

CSingleDocTemplate::CSingleDocTemplate(std::function<CDocument*()> makeDocument,
                                       std::function<CFrameWnd*()> makeFrame,
                                       std::function<CView*()> makeView)
    : m_makeDocument(std::move(makeDocument)), m_makeFrame(std::move(makeFrame)),
      m_makeView(std::move(makeView)) {}

bool CSingleDocTemplate::CreateObjects() {
    m_document.reset(m_makeDocument());
    m_frame.reset(m_makeFrame());
    CView* view = m_makeView();
    // The links between the three objects and the main window pointer are set before OnCreate, so
    // that it can already reach them.
    m_frame->m_pDocument = m_document.get();
    m_frame->m_pView = view;
    view->m_pDocument = m_document.get();
    m_document->AttachView(view);
    if (CWinApp* app = AfxGetApp())
        app->m_pMainWnd = m_frame.get();
    if (m_frame->OnCreate() == -1) {
        // The view has not been handed to the frame yet, as view->Create comes only after a
        // successful OnCreate, so it is deleted by hand. The main window pointer is cleared
        // because the frame it named is gone.
        delete view;
        m_frame.reset();
        m_document.reset();
        if (CWinApp* app = AfxGetApp())
            app->m_pMainWnd = nullptr;
        return false;
    }
    view->Create(m_frame.get());
    return true;
}

CDocument* CSingleDocTemplate::OpenDocumentFile(const QString& path, bool) {
    // Only the first call creates the objects; later ones load into the same document. An empty
    // path asks for a new document.
    if (!m_document && !CreateObjects())
        return nullptr;
    if (path.isEmpty()) {
        if (!m_document->OnNewDocument())
            return nullptr;
    } else {
        if (!m_document->OnOpenDocument(path))
            return nullptr;
        // Set only after a successful open, so a file that fails to open does not put its name in
        // the title.
        m_document->SetPathName(path);
    }
    m_frame->UpdateFrameTitle();
    m_document->UpdateAllViews();
    return m_document.get();
}

// ---------------------------------------------------------------------------------------

namespace {
CWinApp* g_pApp = nullptr;
} // namespace

CWinApp* AfxGetApp() {
    return g_pApp;
}

CWinApp::CWinApp() {
    // The object constructed last becomes the one AfxGetApp returns.
    g_pApp = this;
    OnCommand(ID_FILE_NEW, [this] { OnFileNew(); });
    OnCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
    OnCommand(ID_APP_EXIT, [this] {
        if (m_pMainWnd)
            m_pMainWnd->close();
        else
            QApplication::quit();
    });
    for (unsigned i = 0; i < 16; ++i)
        OnCommand(ID_FILE_MRU_FILE1 + i, [this, i] {
            // Menu position i maps straight to list index i: with four files in the list, the ids
            // for positions 4 to 15 do nothing.
            if (static_cast<int>(i) >= m_recentFiles.size())
                return;
            // A copy is needed, since opening the file reorders m_recentFiles while the path is
            // still in use.
            const QString path = m_recentFiles[static_cast<int>(i)];
            if (!QFileInfo(path).isFile()) {
                // The file is gone: say so and take it off the list.
                AfxMessageBox(("Súbor „" + path + "“ sa nedá otvoriť.").toStdString());
                m_recentFiles.removeAt(static_cast<int>(i));
                SaveRecentFiles();
                if (m_onRecentFilesChanged)
                    m_onRecentFilesChanged();
                return;
            }
            OpenDocumentFile(path);
        });
}

CWinApp::~CWinApp() {
    // The template goes first, while AfxGetApp still returns this object, because the document and
    // frame destroyed with it may ask for the application.
    m_template.reset();
    if (g_pApp == this)
        g_pApp = nullptr;
}

void CWinApp::SetRegistryKey(const QString& key) {
    m_registryKey = key;
}

void CWinApp::LoadStdProfileSettings(int maxRecentFiles) {
    m_maxRecentFiles = maxRecentFiles;
    // Registry key and application name select the settings store, so both must be set before this
    // call.
    QSettings settings(m_registryKey, m_pszAppName);
    settings.beginGroup(QStringLiteral("Recent File List"));
    m_recentFiles.clear();
    for (int i = 1; i <= maxRecentFiles; ++i) {
        const QString path = settings.value(QStringLiteral("File%1").arg(i)).toString();
        // Empty entries are skipped and the list closes up: with only File1 and File3 stored, it
        // holds two paths, at indexes 0 and 1.
        if (!path.isEmpty())
            m_recentFiles.append(path);
    }
}

void CWinApp::SaveRecentFiles() const {
    QSettings settings(m_registryKey, m_pszAppName);
    settings.beginGroup(QStringLiteral("Recent File List"));
    for (int i = 1; i <= m_maxRecentFiles; ++i) {
        // Slots past the end of the list are removed, or a path dropped from a shortened list
        // would return at the next load.
        if (i <= m_recentFiles.size())
            settings.setValue(QStringLiteral("File%1").arg(i), m_recentFiles[i - 1]);
        else
            settings.remove(QStringLiteral("File%1").arg(i));
    }
}

void CWinApp::AddToRecentFileList(const QString& path) {
    if (m_maxRecentFiles <= 0)
        return;
    // The absolute form lets the same file, given once relative and once in full, count as one
    // entry. With room for three, adding b to a, b, c gives b, a, c; adding d after that gives d,
    // b, a.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    m_recentFiles.removeAll(absolute);
    m_recentFiles.prepend(absolute);
    while (m_recentFiles.size() > m_maxRecentFiles)
        m_recentFiles.removeLast();
    SaveRecentFiles();
    if (m_onRecentFilesChanged)
        m_onRecentFilesChanged();
}

void CWinApp::AddDocTemplate(CSingleDocTemplate* docTemplate) {
    // Takes ownership; a template set earlier is destroyed, along with its document and frame.
    m_template.reset(docTemplate);
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info) const {
    // A command line stored in m_commandLine replaces the process's own. Either way element 0 is
    // taken for the program name and skipped.
    const QStringList args =
        m_commandLine.isEmpty() ? QCoreApplication::arguments() : m_commandLine;
    for (int i = 1; i < args.size(); ++i) {
        // Words starting with '-' are passed over, though a lone "-" counts as a file name. The
        // first other word wins and the rest are ignored; with none, `info` stays as the caller
        // set it.
        if (args[i].startsWith(QLatin1Char('-')) && args[i].size() > 1)
            continue;
        info.m_nShellCommand = CCommandLineInfo::FileOpen;
        info.m_strFileName = args[i];
        return;
    }
}

bool CWinApp::ProcessShellCommand(const CCommandLineInfo& info) {
    if (!m_template)
        return false;
    // Goes through the application's own OpenDocumentFile so that the file reaches the recent
    // list. A false result can still leave an empty frame and document behind, as the template
    // creates them before opening.
    if (info.m_nShellCommand == CCommandLineInfo::FileOpen)
        return OpenDocumentFile(info.m_strFileName) != nullptr;
    return m_template->OpenDocumentFile(QString()) != nullptr;
}

void CWinApp::OnFileNew() {
    if (m_template)
        m_template->OpenDocumentFile(QString());
}

void CWinApp::OnFileOpen() {
    QFileDialog dialog(m_pMainWnd, QStringLiteral("Open"));
    // The file system model looked up below belongs to Qt's own dialog; a native one would not
    // offer it.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(m_openFilters);
    dialog.selectNameFilter(m_openFilters.value(0));
    // "*.*" means every file where the filter comes from; here it would hide names without a dot.
    if (auto* model = dialog.findChild<QFileSystemModel*>())
        model->setNameFilters({QStringLiteral("*")});
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        OpenDocumentFile(dialog.selectedFiles().first());
}

CDocument* CWinApp::OpenDocumentFile(const QString& path) {
    if (!m_template)
        return nullptr;
    CDocument* doc = m_template->OpenDocumentFile(path);
    // A failed open leaves the recent list untouched.
    if (doc)
        AddToRecentFileList(path);
    return doc;
}

void InstallWindowMessageBox() {
    SetMessageHandler([](const std::string& text) {
        // The parent is looked up for each message: a box raised from an open dialog belongs to
        // that dialog, otherwise to the main window.
        QWidget* parent = QApplication::activeWindow();
        if (!parent && AfxGetApp())
            parent = AfxGetApp()->m_pMainWnd;
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("VIDORAMA"),
                        QString::fromStdString(text), QMessageBox::Ok, parent);
        box.exec();
    });
}

// ---------------------------------------------------------------------------------------

// A sans font with the widths the dialog layouts were made for, at 8 points.
QFont DialogFont() {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSize(8);
    return font;
}

QSize DialogBaseUnits() {
    // Measured once and kept, so the first call must come after the QApplication exists, as font
    // metrics need it.
    static const QSize units = [] {
        // The average letter width, rounded up: the fonts at hand run a little wider than the
        // one the layouts were drawn with, and every text must still fit its control.
        const QFontMetricsF metrics(DialogFont());
        const QString alphabet =
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        const int width = static_cast<int>(std::ceil(metrics.horizontalAdvance(alphabet) / 52.0));
        return QSize(width, static_cast<int>(std::ceil(metrics.height())));
    }();
    return units;
}

QRect MapDialogRect(int x, int y, int cx, int cy) {
    const QSize b = DialogBaseUnits();
    // Horizontal units are quarters of the base width, vertical ones eighths of the base height,
    // rounded down. With a base of 6 by 13, the point 10, 10 lands at 15, 16.
    auto mx = [&](int v) { return v * b.width() / 4; };
    auto my = [&](int v) { return v * b.height() / 8; };
    return QRect(mx(x), my(y), mx(cx), my(cy));
}

CDialog::CDialog(const DlgTemplate* dlgTemplate, QWidget* parent)
    : QDialog(parent), m_template(dlgTemplate) {}

bool CDialog::Create(const DlgTemplate& dlgTemplate, QWidget* parent) {
    // Only the address is kept, and GetDlgItem reads it later, so the template must outlive the
    // dialog.
    m_template = &dlgTemplate;
    setParent(parent, windowFlags() | (m_bToolWindow ? Qt::Tool : Qt::Dialog));
    Build(dlgTemplate);
    return OnInitDialog();
}

int CDialog::DoModal() {
    if (!m_template)
        return -1;
    // Building and OnInitDialog happen on the first run only; a dialog run again keeps its
    // controls and what they hold.
    if (!m_built) {
        Build(*m_template);
        OnInitDialog();
    }
    return exec();
}

void CDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !m_bToolWindow || !isMinimized())
        return;
    // Handled once the window manager has finished minimising.
    QTimer::singleShot(0, this, [this] {
        // The main window may have been minimised along with its tool window, so it is brought
        // back before the dialog is. The showNormal in OnMinimised changes the state again, but
        // isMinimized is false by then and the handler returns early.
        if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
            main && main->isMinimized())
            main->showNormal();
        OnMinimised();
    });
}

void CDialog::OnMinimised() {
    showNormal();
}

QWidget* CDialog::GetDlgItem(int id) const {
    if (!m_template)
        return nullptr;
    // Item and control are paired by index, so Build has to append exactly one control per item,
    // in template order. If ids repeat, the first item with the id is returned; before Build there
    // are no controls and the result is null.
    for (std::size_t i = 0; i < m_template->items.size() && i < m_controls.size(); ++i)
        if (m_template->items[i].id == id)
            return m_controls[i];
    return nullptr;
}

QPixmap CDialog::Picture(const char*) const {
    // A null pixmap makes Build keep the rectangle from the template.
    return QPixmap();
}

void CDialog::Build(const DlgTemplate& t) {
    m_built = true;
    setFont(DialogFont());
    setWindowTitle(QString::fromUtf8(t.caption));
    // CustomizeWindowHint switches off the default title bar buttons, so a close button appears
    // only when closeBox asks for it.
    Qt::WindowFlags flags =
        (m_bToolWindow ? Qt::Tool : Qt::Dialog) | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (t.closeBox)
        flags |= Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint;
    setWindowFlags(flags);
    const QRect size = MapDialogRect(0, 0, t.cx, t.cy);
    setFixedSize(size.width(), size.height());
    for (const DlgItem& item : t.items) {
        const QString text = QString::fromUtf8(item.text);
        const QRect r = MapDialogRect(item.x, item.y, item.cx, item.cy);
        QWidget* w = nullptr;
        switch (item.kind) {
        case CtlKind::Static:
        case CtlKind::StaticCentre: {
            auto* label = new QLabel(this);
            label->setAlignment(
                (item.kind == CtlKind::StaticCentre ? Qt::AlignHCenter : Qt::AlignLeft) |
                Qt::AlignTop);
            const int amp = text.indexOf(QLatin1Char('&'));
            if (amp >= 0 && amp + 1 < text.size()) {
                // The letter after "&" is underlined, as in a menu.
                label->setTextFormat(Qt::RichText);
                // "Na&me" becomes "Na<u>m</u>e". Each piece is escaped on its own so that a '<' in
                // the text shows as itself.
                label->setText(text.left(amp).toHtmlEscaped() + QStringLiteral("<u>") +
                               text.mid(amp + 1, 1).toHtmlEscaped() + QStringLiteral("</u>") +
                               text.mid(amp + 2).toHtmlEscaped());
            } else {
                // Set explicitly, as a label otherwise guesses and might read a text with tags as
                // markup.
                label->setTextFormat(Qt::PlainText);
                label->setText(text);
            }
            w = label;
            break;
        }
        case CtlKind::GroupBox: {
            // The caption sits on the frame's top line, so the controls the template places
            // just below the box's top edge stand inside the frame.
            auto* box = new QGroupBox(text, this);
            // The top margin of half a line moves the border down to the middle of the caption: a
            // font height of 13 gives 6 pixels.
            const int half = QFontMetrics(DialogFont()).height() / 2;
            box->setStyleSheet(
                QStringLiteral("QGroupBox { border: 1px solid palette(mid); margin-top: %1px; }"
                               "QGroupBox::title { subcontrol-origin: margin; left: 6px;"
                               " padding: 0 2px; }")
                    .arg(half));
            box->setFocusPolicy(Qt::NoFocus);
            w = box;
            break;
        }
        case CtlKind::PushButton:
        case CtlKind::DefPushButton: {
            // Only the template's default button answers Enter from elsewhere in the dialog.
            auto* button = new QPushButton(text, this);
            const bool isDefault = item.kind == CtlKind::DefPushButton;
            // Buttons inside a QDialog are auto-default unless told otherwise, and any focused one
            // would then take Enter.
            button->setAutoDefault(isDefault);
            button->setDefault(isDefault);
            if (item.id == IDOK)
                connect(button, &QPushButton::clicked, this, &QDialog::accept);
            else if (item.id == IDCANCEL)
                connect(button, &QPushButton::clicked, this, &QDialog::reject);
            w = button;
            break;
        }
        case CtlKind::Radio: {
            auto* radio = new QRadioButton(text, this);
            // All radio buttons share the dialog as parent, and Qt would treat them as a single
            // group. With this off, the code using them must clear the others itself.
            radio->setAutoExclusive(false);
            radio->setFocusPolicy(Qt::ClickFocus); // not a tab stop
            w = radio;
            break;
        }
        case CtlKind::Slider: {
            auto* slider = new QSlider(Qt::Vertical, this);
            slider->setTickPosition(QSlider::NoTicks);
            w = slider;
            break;
        }
        case CtlKind::Picture:
        case CtlKind::Icon: {
            auto* label = new QLabel(this);
            const QPixmap pixmap = Picture(item.text);
            label->setPixmap(pixmap);
            w = label;
            // The picture keeps its own size and takes only its position from the template. The
            // `continue` skips the common code below, which would squeeze it back into the
            // template's rectangle, so the control is appended here.
            w->setGeometry(QRect(r.topLeft(), pixmap.isNull() ? r.size() : pixmap.size()));
            m_controls.push_back(w);
            continue;
        }
        }
        w->setGeometry(r);
        m_controls.push_back(w);
    }
}

namespace {

// The few toolkit texts a user meets here that the toolkit's Slovak translation leaves out.
class MissingSlovakTexts : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char*, int) const override {
        static const struct {
            const char* context;
            const char* source;
            const char* text;
        } kTexts[] = {
            {"QPlatformTheme", "Cancel", "Zrušiť"},
            {"QPlatformTheme", "&Yes", "Án&o"},
            {"QPlatformTheme", "&No", "&Nie"},
            {"QPlatformTheme", "Close", "Zavrieť"},
            {"QAbstractFileIconProvider", "Folder", "Priečinok"},
            {"QAbstractFileIconProvider", "Drive", "Jednotka"},
            {"QAbstractFileIconProvider", "File", "Súbor"},
        };
        for (const auto& t : kTexts)
            if (std::strcmp(context, t.context) == 0 && std::strcmp(source, t.source) == 0)
                return QString::fromUtf8(t.text);
        // A null string tells Qt that this translator has no answer, and the search moves on to
        // the next one.
        return {};
    }
    // No file is loaded, so the inherited version would report the translator as empty in spite of
    // the table.
    bool isEmpty() const override { return false; }
};

} // namespace

bool InstallSlovakToolkitTexts() {
    // Static because Qt keeps only the pointer. The translator installed last is asked first, so
    // this table answers only where the qtbase one installed after it has no text. If that file
    // does not load, the function returns false but the table stays in use.
    static MissingSlovakTexts missing;
    QCoreApplication::installTranslator(&missing);
    static QTranslator translator;
    if (!translator.load(QLocale(QLocale::Slovak), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return QCoreApplication::installTranslator(&translator);
}
