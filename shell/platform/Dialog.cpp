/*
 * Turns a static dialog template into live Qt widgets. Create builds them at once and DoModal on
 * first use; both call OnInitDialog only after Build, so that overrides can find their controls
 * with GetDlgItem. Template positions and sizes are in dialog units, scaled by the measured size
 * of the dialog font. Controls are stored in template order, and that shared order is what ties an
 * id to its widget.
 */
#include "platform/Dialog.h"

#include "platform/Afx.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

#include <cmath>

// A sans font with the widths the dialog layouts were made for, at 8 points.
QFont DialogFont() {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSize(8);
    return font;
}

// Measured once and then kept, so the first call has to come after the Qt application object
// exists.
QSize DialogBaseUnits() {
    static const QSize units = [] {
        // The average letter width, rounded up: the fonts at hand run a little wider than the
        // one the layouts were drawn with, and every text must still fit its control.
        const QFontMetricsF metrics(DialogFont());
        const QString alphabet =
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        // The alphabet has 52 letters: a total advance of 290 gives about 5.58, which becomes 6.
        const int width = static_cast<int>(std::ceil(metrics.horizontalAdvance(alphabet) / 52.0));
        return QSize(width, static_cast<int>(std::ceil(metrics.height())));
    }();
    return units;
}

// A horizontal unit is a quarter of the base width, a vertical one an eighth of the base height.
// With a base of 6 by 13, a control of 50 by 14 units becomes 75 by 22 pixels, since integer
// division drops the fraction of 22.75.
QRect MapDialogRect(int x, int y, int cx, int cy) {
    const QSize b = DialogBaseUnits();
    auto mx = [&](int v) { return v * b.width() / 4; };
    auto my = [&](int v) { return v * b.height() / 8; };
    return QRect(mx(x), my(y), mx(cx), my(cy));
}

CDialog::CDialog(const DlgTemplate* dlgTemplate, QWidget* parent)
    : QDialog(parent), m_template(dlgTemplate) {}

bool CDialog::Create(const DlgTemplate& dlgTemplate, QWidget* parent) {
    m_template = &dlgTemplate;
    // Passing window flags keeps the dialog a window of its own; setParent without them would
    // embed it in the parent.
    setParent(parent, windowFlags() | (m_bToolWindow ? Qt::Tool : Qt::Dialog));
    Build(dlgTemplate);
    return OnInitDialog();
}

int CDialog::DoModal() {
    // The value -1 differs from QDialog's own results, 0 for rejected and 1 for accepted.
    if (!m_template)
        return -1;
    // A later call reuses the widgets and skips OnInitDialog, so the controls keep their last
    // state.
    if (!m_built) {
        Build(*m_template);
        OnInitDialog();
    }
    return exec();
}

void CDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Restoring a window raises the same event, but then isMinimized is false, so the showNormal
    // calls below do not set this off again.
    if (event->type() != QEvent::WindowStateChange || !m_bToolWindow || !isMinimized())
        return;
    // Handled once the window manager has finished minimising.
    QTimer::singleShot(0, this, [this] {
        // The main window may have been minimised too, so it is restored before the dialog reacts.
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
    // Item and control share an index. The second bound covers a lookup made while Build is still
    // adding controls. If an id occurs twice, the first item wins.
    for (std::size_t i = 0; i < m_template->items.size() && i < m_controls.size(); ++i)
        if (m_template->items[i].id == id)
            return m_controls[i];
    return nullptr;
}

// With a null pixmap, Build keeps the size given in the template.
QPixmap CDialog::Picture(const char*) const {
    return QPixmap();
}

// Appends one widget to m_controls for each template item, in order, without clearing the list
// first, so it must run once per dialog.
void CDialog::Build(const DlgTemplate& t) {
    m_built = true;
    setFont(DialogFont());
    setWindowTitle(QString::fromUtf8(t.caption));
    Qt::WindowFlags flags =
        (m_bToolWindow ? Qt::Tool : Qt::Dialog) | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    // CustomizeWindowHint drops the default title-bar buttons, so the close button has to be asked
    // for explicitly.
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
            // An "&" at the very end marks no letter and is shown as it stands.
            if (amp >= 0 && amp + 1 < text.size()) {
                // The letter after "&" is underlined, as in a menu.
                label->setTextFormat(Qt::RichText);
                // "A&im" splits into "A", "i" and "m". Each part is escaped separately, so that
                // special characters in the caption are not read as markup while the underline
                // tags are.
                label->setText(text.left(amp).toHtmlEscaped() + QStringLiteral("<u>") +
                               text.mid(amp + 1, 1).toHtmlEscaped() + QStringLiteral("</u>") +
                               text.mid(amp + 2).toHtmlEscaped());
            } else {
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
            // Half the font height brings the border level with the middle of the caption: a
            // height of 13 gives a margin of 6.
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
            button->setAutoDefault(isDefault);
            button->setDefault(isDefault);
            // Only these two ids get a built-in action; other buttons need a handler connected by
            // the dialog.
            if (item.id == IDOK)
                connect(button, &QPushButton::clicked, this, &QDialog::accept);
            else if (item.id == IDCANCEL)
                connect(button, &QPushButton::clicked, this, &QDialog::reject);
            w = button;
            break;
        }
        case CtlKind::Radio: {
            auto* radio = new QRadioButton(text, this);
            // The radios are all children of the dialog, so Qt's automatic exclusivity would treat
            // them as one single set.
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
            // Build runs after construction, so this virtual call reaches the subclass's override.
            const QPixmap pixmap = Picture(item.text);
            label->setPixmap(pixmap);
            w = label;
            w->setGeometry(QRect(r.topLeft(), pixmap.isNull() ? r.size() : pixmap.size()));
            // Stored here because "continue" skips the common ending below, which would reset the
            // geometry to the template's size and add the control a second time, shifting every
            // later index.
            m_controls.push_back(w);
            continue;
        }
        }
        w->setGeometry(r);
        m_controls.push_back(w);
    }
}
