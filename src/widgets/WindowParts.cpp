/*
 * Builds the pieces shared by the program's windows: dark palettes, the tool strip and status row
 * layouts, bold pane headers, keyed window actions, tool buttons bound to actions, the Edit menu
 * and title-bar-free dragging. Buttons are tied to their QAction through FollowAction, which
 * ActionButton calls, so enabled and checked state flow from action to button and clicks flow from
 * button to action. Edit menu actions call EditCommand on whichever control of the window has the
 * focus when they fire. MakeDraggable puts one filter object, owned by the window, on the window
 * and on the plain frames and labels it finds at call time.
 */
#include "widgets/WindowParts.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTextEdit>
#include <QToolButton>

void DarkWindowColors(QWidget *window)
{
    // Starts from the window's current palette, so roles other than Window and WindowText keep
    // their colours.
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, WindowBackground);
    pal.setColor(QPalette::WindowText, PanelTextColor);
    window->setPalette(pal);
}

QWidget *ToolPanel(QWidget *parent, const QString &objectName)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(objectName);
    // A plain QWidget child paints its Window palette colour only with auto-fill on; without it
    // the strip would show the parent's background.
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, QColor(50, 50, 50));
    panel->setPalette(pal);
    // Passing the panel installs the row as the panel's layout, so callers reach it through
    // panel->layout() to add buttons; margins are 6 px at the sides and 4 px top and bottom.
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(4);
    return panel;
}

void CentreOnScreen(QWidget *window)
{
    // With no primary screen the window stays put. The window's own centre goes to the screen's
    // centre: a 400x300 window on a 1920x1040 area has rect centre (199,149), the area's centre is
    // (959,519), so it moves to (760,370).
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
}

QAction *WindowAction(QWidget *window, const char *name, const QString &text, const QKeySequence &key,
                      std::function<void()> slot)
{
    // The window parents the action and is the connection's context, so both the action and the
    // slot connection go away with the window. The object name is what lookups such as findChild
    // use to reach it.
    auto *a = new QAction(text, window);
    a->setObjectName(QLatin1String(name));
    a->setShortcut(key);
    window->addAction(a);
    QObject::connect(a, &QAction::triggered, window, std::move(slot));
    return a;
}

QHBoxLayout *StatusRow(QWidget *panel, QLabel *&status)
{
    // The row becomes panel's layout, so panel must not have one yet; status is an out-parameter
    // that the caller keeps for later updates.
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(6, 2, 6, 2);
    row->addWidget(new QLabel(QStringLiteral("Status:"), panel));
    status = new QLabel(QStringLiteral("N/A"), panel);
    status->setObjectName(QStringLiteral("StatusLabel"));
    row->addWidget(status, 1);
    return row;
}

QLabel *PaneHeader(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("HeaderLabel"));
    // Auto-fill is needed for the Window colour to paint behind the text; the 3 px margin pads the
    // text inside that band.
    label->setAutoFillBackground(true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, QColor(0x2e, 0x2e, 0x2e));
    pal.setColor(QPalette::WindowText, QColor(0xc8, 0xc8, 0xc8));
    label->setPalette(pal);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setMargin(3);
    return label;
}

void FollowAction(QAbstractButton *button, QAction *action)
{
    // The current state is copied first because enabledChanged reports only later changes. For a
    // checkable action a click triggers it, trigger flips its checked state, and toggled then sets
    // the button to match, whether the change came from the button, a menu or a key.
    button->setEnabled(action->isEnabled());
    QObject::connect(button, &QAbstractButton::clicked, action, &QAction::trigger);
    QObject::connect(action, &QAction::enabledChanged, button, &QAbstractButton::setEnabled);
    // A mode switched on and off shows its state on the button, however it
    // was switched (button, menu or key).
    if (action->isCheckable()) {
        button->setCheckable(true);
        button->setChecked(action->isChecked());
        QObject::connect(action, &QAction::toggled, button, &QAbstractButton::setChecked);
    }
}

QToolButton *ActionButton(QWidget *parent, const char *name, const QString &caption, const QIcon &icon,
                          QAction *action)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setToolTip(action->toolTip());
    b->setIcon(icon);
    b->setAutoRaise(true);
    b->setToolButtonStyle(caption.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon);
    b->setIconSize(QSize(24, 24));
    FollowAction(b, action);
    return b;
}

void EditCommand(QWidget *w, const QByteArray &name)
{
    // The control kind is chosen by qobject_cast, so a null focus widget, any other control or an
    // unknown name does nothing.
    if (auto *line = qobject_cast<QLineEdit *>(w)) {
        if (name == "EditUndo") line->undo();
        else if (name == "EditCut") line->cut();
        else if (name == "EditCopy") line->copy();
        else if (name == "EditPaste") line->paste();
        else if (name == "EditDelete") line->del();
        else if (name == "EditSelectAll") line->selectAll();
    } else if (auto *text = qobject_cast<QTextEdit *>(w)) {
        if (name == "EditUndo") text->undo();
        else if (name == "EditCut") text->cut();
        else if (name == "EditCopy") text->copy();
        else if (name == "EditPaste") text->paste();
        else if (name == "EditDelete" && !text->isReadOnly()) text->textCursor().removeSelectedText();
        else if (name == "EditSelectAll") text->selectAll();
    }
}

void AddEditMenu(QMenu *menu, QWidget *window, const QList<QByteArray> &names)
{
    // The table's order is the menu's order.
    const struct { const char *name; const char *text; QKeySequence key; } edits[] = {
        {"EditUndo", "&Undo ... ", QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {"EditCut", "Cu&t ... ", QKeySequence(Qt::CTRL | Qt::Key_X)},
        {"EditCopy", "&Copy ... ", QKeySequence(Qt::CTRL | Qt::Key_C)},
        {"EditPaste", "&Paste ... ", QKeySequence(Qt::CTRL | Qt::Key_V)},
        {"EditDelete", "&Delete ... ", QKeySequence(Qt::Key_Delete)},
        {"EditSelectAll", "Select &All ... ", QKeySequence(Qt::CTRL | Qt::Key_A)},
    };
    for (const auto &e : edits) {
        const QByteArray name(e.name);
        // An empty names list takes all six; names not in the table add nothing.
        if (!names.isEmpty() && !names.contains(name))
            continue;
        QAction *a = menu->addAction(QString::fromLatin1(e.text));
        a->setObjectName(QLatin1String(e.name));
        a->setShortcut(e.key);
        // The action belongs to the menu, so with this context its key works only while the menu
        // itself has the focus and does not fire beside the focused control's own handling of the
        // same key.
        a->setShortcutContext(Qt::WidgetShortcut);
        // The focus widget is read when the action fires, not when the menu is built; name is
        // captured by value so the loop variable's lifetime does not matter.
        QObject::connect(a, &QAction::triggered, window, [window, name] { EditCommand(window->focusWidget(), name); });
        if (name == "EditUndo" || name == "EditDelete")
            menu->addSeparator();
    }
}

namespace {

// Moves its window while the left button is held on a watched widget.
class TWindowDragger : public QObject {
public:
    // The window is the filter's parent, so the filter is deleted with it.
    explicit TWindowDragger(QWidget *window) : QObject(window), m_window(window) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *e = static_cast<QMouseEvent *>(event);
            if (e->button() != Qt::LeftButton)
                return false;
            // m_grab is the cursor's offset from the frame's top-left: a press at (500,300) on a
            // frame at (400,250) stores (100,50), and a move to (650,420) then puts the frame at
            // (550,370). Returning true keeps the press from reaching the label or panel.
            m_grab = e->globalPosition().toPoint() - m_window->frameGeometry().topLeft();
            m_dragging = true;
            // Each press sets one override cursor and end() restores one, so a drag that ends by
            // release or by hiding leaves the cursor stack as it was.
            QApplication::setOverrideCursor(Qt::SizeAllCursor);
            return true;
        }
        case QEvent::MouseMove:
            if (!m_dragging)
                return false;
            m_window->move(static_cast<QMouseEvent *>(event)->globalPosition().toPoint() - m_grab);
            return true;
        case QEvent::MouseButtonRelease:
            // Releases of other buttons, or with no drag running, pass on untouched.
            if (!m_dragging || static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
                return false;
            end();
            return true;
        case QEvent::Hide:
            // Only the window's own hide ends a drag, so the override cursor is not left on when
            // the window disappears mid-drag; hides of watched children pass through.
            if (watched == m_window && m_dragging)
                end();
            return false;
        default:
            return false;
        }
    }

private:
    void end()
    {
        m_dragging = false;
        QApplication::restoreOverrideCursor();
    }

    QWidget *m_window;
    QPoint m_grab;
    bool m_dragging = false;
};

} // namespace

void MakeDraggable(QWidget *window)
{
    auto *dragger = new TWindowDragger(window);
    window->installEventFilter(dragger);
    // Panels and labels (QLabel is a QFrame); buttons and edits keep their clicks.
    for (QFrame *part : window->findChildren<QFrame *>()) {
        // inherits takes QLabel and its subclasses, while the exact class name test takes plain
        // QFrame only, leaving out QFrame subclasses such as text edits and table views.
        // findChildren searches at any depth, so frames inside nested panels are covered.
        if (part->inherits("QLabel") || QLatin1String(part->metaObject()->className()) == QLatin1String("QFrame"))
            part->installEventFilter(dragger);
    }
}
