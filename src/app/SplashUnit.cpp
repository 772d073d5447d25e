/*
 * Builds a fixed-size frameless start-up window on a dark grey background. It shows a title
 * picture and a ring logo painted into pixmaps at run time, plus two right-aligned text labels,
 * and it is centred on the screen. The mouse handlers share m_dragging and m_dragOffset: a left
 * press records where the cursor sits relative to the window's top-left, moves reposition the
 * window to keep that offset, and a release ends the drag.
 */
#include "app/SplashUnit.h"
#include "widgets/WindowParts.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

QPixmap titlePicture()
{
    // The pixmap matches the 366 by 50 label it is shown in, with an underline at y 46 beneath the
    // centred title.
    QPixmap pm(366, 50);
    pm.fill(QColor(62, 62, 62));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f(QStringLiteral("DejaVu Sans"), 22, QFont::Bold);
    p.setFont(f);
    p.setPen(QColor(210, 210, 210));
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("ORVIK PING"));
    p.setPen(QPen(QColor(80, 170, 80), 2));
    p.drawLine(10, 46, 356, 46);
    return pm;
}

QPixmap logoPicture()
{
    QPixmap pm(134, 134);
    pm.fill(QColor(62, 62, 62));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(80, 170, 80), 3));
    for (int r = 20; r <= 60; r += 20)
        p.drawEllipse(QPointF(67, 67), r, r);
    p.setBrush(QColor(120, 220, 120));
    p.drawEllipse(QPointF(67, 67), 6, 6);
    return pm;
}

} // namespace

TSplashForm::TSplashForm(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("SplashForm"));
    setFixedSize(400, 237);
    // Without this, the Window colour set below would not be painted behind the labels.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(62, 62, 62));
    setPalette(pal);

    auto *title = new QLabel(this);
    title->setObjectName(QStringLiteral("TitleImage"));
    title->setPixmap(titlePicture());
    title->setGeometry(17, 8, 366, 50);
    auto *logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("LogoImage"));
    logo->setPixmap(logoPicture());
    logo->setGeometry(17, 70, 134, 134);
    for (QLabel *l : {title, logo})
        l->setAttribute(Qt::WA_TransparentForMouseEvents); // presses reach the window

    auto *version = new QLabel(QStringLiteral("version 1.0.0.1"), this);
    version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    version->setStyleSheet(QStringLiteral("color: grey;"));
    version->setGeometry(170, 150, 213, 20);
    auto *system = new QLabel(QStringLiteral("OPERATIONAL CONTROL SYSTEM"), this);
    system->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    system->setStyleSheet(QStringLiteral("color: #c8c8c8; font-weight: bold;"));
    system->setGeometry(150, 175, 233, 20);

    CentreOnScreen(this);
}

void TSplashForm::mousePressEvent(QMouseEvent *event)
{
    // The cursor changes on any button, but only the left one starts a drag; a release restores
    // the cursor either way.
    setCursor(Qt::SizeAllCursor);
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        // With the cursor at (500, 300) and the frame's top-left at (400, 250), the offset is
        // (100, 50). A move to (600, 320) then puts the window at (500, 270).
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
}

void TSplashForm::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging)
        move(event->globalPosition().toPoint() - m_dragOffset);
}

void TSplashForm::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
    unsetCursor();
}
