#include "widgets/PlainTextPane.h"
#include "widgets/ModalForm.h"

#include <QScrollBar>
#include <QTextCursor>

TPlainTextPane::TPlainTextPane(QWidget *parent)
    : QPlainTextEdit(parent)
{
}

// The pane always ends with an empty line that the next line is written
// into. A block is then never added right after the widest line, which
// would make the layout measure every line again.
void TPlainTextPane::AddLine(const QString &text, TColor color)
{
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setForeground(toQColor(color));
    // One change of the document, laid out once.
    cursor.beginEditBlock();
    if (!text.isEmpty())
        cursor.insertText(text, format);
    cursor.insertBlock(QTextBlockFormat(), format);
    cursor.endEditBlock();
    m_hasLines = true;
}

void TPlainTextPane::Clear()
{
    clear();
    m_hasLines = false;
}

void TPlainTextPane::ScrollToEnd()
{
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

QString TPlainTextPane::Text() const
{
    const QString text = toPlainText();
    return m_hasLines ? text.chopped(1) : text;
}

void TPlainTextPane::SetAllColor(const QColor &color)
{
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    QTextCharFormat format;
    format.setForeground(color);
    all.mergeCharFormat(format);
}

void TPlainTextPane::focusInEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusInEvent(event);
    emit focused(this);
}
