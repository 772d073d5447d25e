/*
 * A QTextEdit output pane that appends coloured lines, each in its own block, with optional tab
 * stops. BeginUpdate and EndUpdate group many additions into one document edit block.
 */
#include "widgets/RichTextPane.h"
#include "widgets/ModalForm.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

TRichTextPane::TRichTextPane(QWidget *parent)
    : QTextEdit(parent)
{
    // Pasted or dropped content comes in as plain text.
    setAcceptRichText(false);
}

void TRichTextPane::AddLine(const QString &text, TColor color)
{
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setForeground(toQColor(color));
    // The first line of an empty document goes into its existing block.
    if (m_hasLines || !document()->isEmpty())
        cursor.insertBlock();
    m_hasLines = true;
    cursor.insertText(text, format);
    // Tab stops are set on each block as it is added; a later SetTabs does not change earlier
    // lines.
    if (!m_tabs.isEmpty()) {
        QTextBlockFormat tabs;
        tabs.setTabPositions(m_tabs);
        cursor.mergeBlockFormat(tabs);
    }
}

void TRichTextPane::BeginUpdate()
{
    // Changes made until EndUpdate join this edit block of the document.
    m_update = QTextCursor(document());
    m_update.beginEditBlock();
}

void TRichTextPane::EndUpdate()
{
    // EndUpdate without BeginUpdate does nothing.
    if (!m_update.isNull())
        m_update.endEditBlock();
    m_update = QTextCursor();
}

void TRichTextPane::Clear()
{
    clear();
    m_hasLines = false;
}

void TRichTextPane::SetTabs(const QList<QTextOption::Tab> &tabs)
{
    m_tabs = tabs;
}

void TRichTextPane::ScrollToEnd()
{
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

QString TRichTextPane::Text() const
{
    // Blocks are joined with newlines, with no trailing empty line.
    return toPlainText();
}

void TRichTextPane::focusInEvent(QFocusEvent *event)
{
    QTextEdit::focusInEvent(event);
    emit focused(this);
}
