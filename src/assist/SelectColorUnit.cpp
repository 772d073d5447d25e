/*
 * Embeds a QColorDialog as a plain widget inside a frameless, draggable window with Apply and
 * Cancel buttons. m_selected holds the colour. SetSelectedColor puts it into the picker, accept
 * copies the picker's colour back, and reject leaves it unchanged, so AskColorWindow reads a new
 * colour only after Execute succeeds. An event filter on the picker takes its Enter and Esc
 * presses and closes this whole window with them.
 */
#include "assist/SelectColorUnit.h"

#include "widgets/WindowParts.h"

#include <QColorDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFirstUse<TColorForm> ColorForm;

namespace {

// The custom colours offered beside the basic ones: the panes' usual text
// and background colours.
const QRgb CustomColors[] = {0x000000, 0x1e1e1e, 0x3e3e3e, 0x2e2e2e, 0xa0a0a4, 0xc0c0c0, 0xffffff, 0x00ff00,
                             0xffff00, 0xff0000, 0x00ffff, 0xff8000, 0x0080ff, 0x80ff80, 0xff80ff, 0x808000};

bool isEnter(const QKeyEvent *e)
{
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

} // namespace

TColorForm::TColorForm(QWidget *parent)
    : TModalForm(parent)
{
    setObjectName(QStringLiteral("ColorForm"));
    setWindowTitle(QStringLiteral("ColorForm"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);

    auto *heading = new QLabel(QStringLiteral("Select color"), frame);
    heading->setObjectName(QStringLiteral("HeadingLabel"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);

    // Fills QColorDialog's shared custom-colour slots for the whole process. The loop stops at
    // whichever is shorter, the table or the slot count.
    for (int i = 0; i < int(std::size(CustomColors)) && i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(i, QColor(CustomColors[i]));
    m_picker = new QColorDialog(frame);
    m_picker->setObjectName(QStringLiteral("ColorPicker"));
    m_picker->setWindowFlags(Qt::Widget); // a part of this window, not one of its own
    // NoButtons hides the picker's own OK and Cancel. The non-native dialog is the widget version,
    // which can be laid out inside this window.
    m_picker->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
    // m_selected starts out white.
    m_picker->setCurrentColor(m_selected);
    m_picker->installEventFilter(this);

    auto *apply = new QPushButton(QStringLiteral("Apply"), frame);
    apply->setObjectName(QStringLiteral("ApplyButton"));
    apply->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), frame);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    connect(apply, &QPushButton::clicked, this, &TColorForm::accept);
    connect(cancel, &QPushButton::clicked, this, &TColorForm::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(apply);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(frame);
    layout->addWidget(heading);
    layout->addWidget(m_picker, 1);
    layout->addLayout(buttons);
    MakeDraggable(this);
}

void TColorForm::SetSelectedColor(const QColor &color)
{
    m_selected = color;
    // Keeps the stored colour and the picker's display in step.
    m_picker->setCurrentColor(color);
}

void TColorForm::accept()
{
    // The picker's colour is copied only on accept; after Cancel, m_selected keeps the colour that
    // was set before.
    m_selected = m_picker->currentColor();
    TModalForm::accept();
}

bool TColorForm::eventFilter(QObject *watched, QEvent *event)
{
    // The picker is a dialog of its own kind: Enter and Esc pressed in it
    // would close only the picker. They close this window instead.
    if (watched == m_picker && event->type() == QEvent::KeyPress) {
        auto *e = static_cast<QKeyEvent *>(event);
        if (isEnter(e)) {
            accept();
            return true;
        }
        if (e->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    // All other events and keys go on to the base class.
    return TModalForm::eventFilter(watched, event);
}

void TColorForm::keyReleaseEvent(QKeyEvent *event)
{
    // An Enter released while focus is elsewhere in the window also accepts.
    if (isEnter(event)) {
        accept();
        return;
    }
    TModalForm::keyReleaseEvent(event);
}

bool AskColorWindow(QColor &color)
{
    // Returns false without showing anything when ColorForm tests false.
    if (!ColorForm)
        return false;
    ColorForm->SetSelectedColor(color);
    if (!ColorForm->Execute())
        return false;
    // The caller's colour is overwritten only on OK; on Cancel it keeps its starting value.
    color = ColorForm->SelectedColor();
    return true;
}
