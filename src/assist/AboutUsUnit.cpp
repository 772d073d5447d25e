/*
 * Builds the about window: a frameless box of fixed size showing a logo, the product name, a
 * version line and a system caption. It has one Close button, which rejects the dialog. The logo
 * is the application's window icon, or a drawn mark when no icon is set. The window is made
 * draggable because it has no title bar.
 */
#include "assist/AboutUsUnit.h"

#include "widgets/WindowParts.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

TFirstUse<TAboutUsForm> AboutUsForm;

namespace {

// The program's logo: its window icon when it has one, else a drawn echo mark.
QPixmap logo(int size)
{
    // The icon is null when the application has no window icon set.
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull())
        return icon.pixmap(size, size);
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 170, 220), size / 16.0));
    // Draws three pairs of arcs at radii size*i/7 using integer division; for a size of 96 this
    // gives 13, 27 and 41.
    for (int i = 1; i <= 3; ++i) {
        const int r = size * i / 7;
        // Qt gives angles in sixteenths of a degree. One arc starts at 30° and the other at 210°,
        // each spanning 120°, which leaves gaps on the left and right.
        p.drawArc(QRect(size / 2 - r, size / 2 - r, 2 * r, 2 * r), 30 * 16, 120 * 16);
        p.drawArc(QRect(size / 2 - r, size / 2 - r, 2 * r, 2 * r), 210 * 16, 120 * 16);
    }
    p.setBrush(QColor(0, 170, 220));
    // The centre dot's radius is size/14, about 6.9 px at size 96.
    p.drawEllipse(QPointF(size / 2.0, size / 2.0), size / 14.0, size / 14.0);
    return pixmap;
}

} // namespace

TAboutUsForm::TAboutUsForm(QWidget *parent)
    : TModalForm(parent)
{
    setObjectName(QStringLiteral("AboutUsForm"));
    setWindowTitle(QStringLiteral("About Us"));
    // With no frame from the window manager, the QFrame box draws the border, and MakeDraggable at
    // the end replaces dragging by a title bar.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setFixedSize(400, 230);
    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    auto *outer = new QVBoxLayout(this);
    // Zero margins let the frame reach every edge of the window.
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);

    auto *picture = new QLabel(frame);
    picture->setObjectName(QStringLiteral("LogoImage"));
    picture->setPixmap(logo(96));
    auto *name = new QLabel(QStringLiteral("Orvik Ping"), frame);
    name->setObjectName(QStringLiteral("ProductLabel"));
    QFont big = name->font();
    big.setPointSize(20);
    big.setBold(true);
    name->setFont(big);
    auto *version = new QLabel(QStringLiteral("version 1.0.0.2"), frame);
    version->setObjectName(QStringLiteral("VersionLabel"));
    auto *system = new QLabel(QStringLiteral("OPERATIONAL CONTROL SYSTEM"), frame);
    system->setObjectName(QStringLiteral("SystemLabel"));
    QFont bold = system->font();
    bold.setBold(true);
    system->setFont(bold);
    auto *close = new QPushButton(QStringLiteral("Close"), frame);
    close->setObjectName(QStringLiteral("CloseButton"));
    close->setToolTip(QStringLiteral("Close About Panel ..."));
    // Close is the only way out the window offers besides keys handled by the base dialog.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto *texts = new QVBoxLayout;
    texts->addStretch();
    texts->addWidget(name);
    texts->addWidget(version);
    texts->addSpacing(8);
    texts->addWidget(system);
    texts->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(picture);
    top->addSpacing(12);
    // Stretch factor 1 gives the text column all spare width beside the logo.
    top->addLayout(texts, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(close);
    auto *layout = new QVBoxLayout(frame);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
    MakeDraggable(this);
}
