/*
 * Builds the main window from static tables: menu entries, toolbar buttons and shortcuts all end
 * in SendCommand with a command number. Drop-down items get their enabled and checked state from
 * UpdateCommandUI each time their menu opens. The recent-file entries work differently: the
 * application object calls back when its list changes, and they are then rebuilt in place. That
 * needs OnCreate to have run, since it makes the menu and the placeholder that marks their
 * position.
 */
#include "frame/MainFrm.h"

#include "frame/Images.h"
#include "frame/Resource.h"

#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QShortcut>
#include <QToolBar>

namespace {

// With this hint the menu bar puts every item after a separator at its right end.
class RightJustifiedMenuStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == QStyle::SH_DrawMenuBarSeparator)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

} // namespace

// The callback captures this frame, so it is cleared in case the application object outlives the
// window.
CMainFrame::~CMainFrame() {
    if (CWinApp* app = AfxGetApp())
        app->m_onRecentFilesChanged = nullptr;
}

CMainFrame::CMainFrame() {
    OnCommand(ID_VIEW_TOOLBAR, [this] {
        if (m_toolBar)
            m_toolBar->setVisible(!m_toolBar->isVisible());
    });
    OnCommand(ID_CELA_OBRAZOVKA, [this] { SetFullScreen(!isFullScreen()); });
    OnUpdateCommand(ID_CELA_OBRAZOVKA, [this](CCmdUI& ui) {
        ui.checkable = true;
        ui.checked = isFullScreen();
    });
}

void CMainFrame::SetFullScreen(bool on) {
    // A repeated request must stop here: a second pass through the entering branch would record
    // the already hidden toolbar as the state to restore.
    if (on == isFullScreen())
        return;
    // The picture fills the screen: menu bar and toolbar step aside, and come back as they
    // were.
    if (on) {
        // Recorded before hiding, so that a toolbar the user had turned off stays off afterwards.
        m_toolBarBeforeFullScreen = m_toolBar && m_toolBar->isVisible();
        if (m_toolBar)
            m_toolBar->hide();
        if (menuBar())
            menuBar()->hide();
        showFullScreen();
    } else {
        if (menuBar())
            menuBar()->show();
        if (m_toolBar && m_toolBarBeforeFullScreen)
            m_toolBar->show();
        showNormal();
    }
}

void CMainFrame::UpdatePopup(QMenu* popup) {
    for (QAction* a : popup->actions()) {
        bool ok = false;
        // Separators and recent-file entries carry no data, so the conversion fails and they keep
        // the state they have.
        const unsigned id = a->data().toUInt(&ok);
        if (!ok || id == 0)
            continue;
        // Fresh for each item, so that one command's answer cannot carry over to the next.
        CCmdUI ui;
        UpdateCommandUI(id, ui);
        a->setEnabled(ui.enabled);
        a->setCheckable(ui.checkable);
        a->setChecked(ui.checkable && ui.checked);
    }
}

int CMainFrame::OnCreate() {
    if (CFrameWnd::OnCreate() == -1)
        return -1;
    setWindowIcon(ApplicationIcon());
    // "Lišta?" is the one way to hide and show the toolbar.
    setContextMenuPolicy(Qt::NoContextMenu);

    QMenuBar* bar = new QMenuBar(this);
    // A native menu bar is drawn by the platform and would ignore the style set below.
    bar->setNativeMenuBar(false);
    auto* style = new RightJustifiedMenuStyle;
    // QWidget::setStyle does not take ownership, so the bar is made the parent and deletes the
    // style with itself.
    style->setParent(bar);
    bar->setStyle(style);
    QMenu* popup = nullptr;
    // The order of kMenu matters: PopupItem and PopupSeparator go into the latest Popup and
    // RecentFiles into the first one, so a Popup has to come before any of them.
    for (const MenuEntry& e : kMenu) {
        const QString text = e.text ? QString::fromUtf8(e.text) : QString();
        switch (e.kind) {
        case MenuEntry::Popup:
            popup = bar->addMenu(text);
            if (!m_filePopup)
                m_filePopup = popup;
            // Like the framework's, drop-down items show their state as they open.
            connect(popup, &QMenu::aboutToShow, this, [this, popup] { UpdatePopup(popup); });
            break;
        case MenuEntry::PopupItem: {
            QAction* a = popup->addAction(text);
            a->setData(e.command);
            connect(a, &QAction::triggered, this, [this, id = e.command] { SendCommand(id); });
            break;
        }
        case MenuEntry::PopupSeparator:
            popup->addSeparator();
            break;
        case MenuEntry::RecentFiles: {
            QAction* placeholder = m_filePopup->addAction(text);
            placeholder->setEnabled(false);
            // Remembered so that RefreshRecentFiles has a position to insert at and an entry to
            // replace.
            m_recentActions.push_back(placeholder);
            break;
        }
        case MenuEntry::Command: {
            QAction* a = bar->addAction(text);
            connect(a, &QAction::triggered, this, [this, id = e.command] { SendCommand(id); });
            break;
        }
        case MenuEntry::BarSeparator:
            bar->addSeparator();
            break;
        }
    }
    setMenuBar(bar);

    m_toolBar = new QToolBar(QStringLiteral("VIDORAMA"), this);
    if (!m_toolBar) {
        TRACE("Failed to create toolbar\n");
        return -1;
    }
    m_toolBar->setObjectName(QStringLiteral("toolbar"));
    m_toolBar->setIconSize(QSize(16, 15));
    m_toolBar->setAllowedAreas(Qt::AllToolBarAreas);
    m_toolBar->setMovable(true);
    m_toolBar->setFloatable(true);
    // Only the framework's own commands carry a tooltip; an action without text shows none.
    for (const ToolbarButton& b : kToolbar) {
        if (b.image < 0) {
            m_toolBar->addSeparator();
            continue;
        }
        QAction* a = m_toolBar->addAction(ToolbarImage(b.image),
                                          b.tooltip ? QString::fromUtf8(b.tooltip) : QString());
        a->setData(b.command);
        connect(a, &QAction::triggered, this, [this, id = b.command] { SendCommand(id); });
    }
    addToolBar(Qt::TopToolBarArea, m_toolBar);

    for (const Accelerator& acc : Accelerators()) {
        auto* shortcut = new QShortcut(acc.keys, this);
        connect(shortcut, &QShortcut::activated, this,
                [this, id = acc.command] { SendCommand(id); });
    }

    // Registered only now that the menu exists. The direct call that follows shows the files the
    // application already knows.
    if (CWinApp* app = AfxGetApp())
        app->m_onRecentFilesChanged = [this] { RefreshRecentFiles(); };
    RefreshRecentFiles();
    return 0;
}

void CMainFrame::RefreshRecentFiles() {
    if (!m_filePopup || m_recentActions.empty())
        return;
    // The new entries go where the old ones stand.
    QAction* before = m_recentActions.front();
    const QStringList files = AfxGetApp() ? AfxGetApp()->RecentFiles() : QStringList();
    std::vector<QAction*> fresh;
    if (files.isEmpty()) {
        // At least one action has to remain in the menu, because the next refresh inserts in front
        // of the first one.
        QAction* placeholder = new QAction(QStringLiteral("Recent File"), m_filePopup);
        placeholder->setEnabled(false);
        fresh.push_back(placeholder);
    }
    for (int i = 0; i < files.size(); ++i) {
        QString shown = files[i];
        shown.replace(QLatin1Char('&'),
                      QStringLiteral("&&")); // an "&" of the path is no access letter
        // The labels count from 1 and the commands from 0: i = 2 is labelled 3 and sends
        // ID_FILE_MRU_FILE1 + 2, which is 57618.
        QAction* a = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(shown), m_filePopup);
        connect(a, &QAction::triggered, this,
                [this, i] { SendCommand(ID_FILE_MRU_FILE1 + static_cast<unsigned>(i)); });
        fresh.push_back(a);
    }
    // Insertion comes before removal, because "before" marks the position only while it is still
    // in the menu.
    for (QAction* a : fresh)
        m_filePopup->insertAction(before, a);
    for (QAction* old : m_recentActions) {
        m_filePopup->removeAction(old);
        // Deletion waits for the event loop, in case this refresh was started by one of these very
        // actions and its signal is still being delivered.
        old->deleteLater();
    }
    m_recentActions = fresh;
}
