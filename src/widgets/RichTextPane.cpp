#include "widgets/RichTextPane.h"
#include "settings/PingSettingsStore.h"
#include "support/FrameTimer.h"
#include "widgets/ModalForm.h"

#include <QElapsedTimer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>

namespace {
// What a frame spends laying out gathered lines, so that input and paint
// still come in the same frame.
constexpr int FrameBudgetMs = 8;
// The frame of a pane that gets more lines than it keeps.
constexpr int FloodFrameMs = 200;
} // namespace

TRichTextPane::TRichTextPane(QWidget *parent)
    : QTextEdit(parent), m_lineLimit(PingSettingsStore().Value().PaneLines)
{
    setAcceptRichText(false);
}

void TRichTextPane::SetLiveOutput(bool live)
{
    if (live == m_live)
        return;
    Flush();
    m_live = live;
    if (live) {
        m_frame = new TFrameTimer(this);
        connect(m_frame, &QTimer::timeout, this, &TRichTextPane::applyFrame);
        connect(&PingSettingsStore(), &TPingSettingsStore::Changed, m_frame,
                [this] { SetLineLimit(PingSettingsStore().Value().PaneLines); });
    } else {
        delete m_frame;
        m_frame = nullptr;
    }
    // The document drops its oldest blocks beyond the limit at the end of
    // each edit (which also turns its undo history off: an output pane
    // keeps none).
    document()->setMaximumBlockCount(live ? m_lineLimit : 0);
}

void TRichTextPane::SetLineLimit(int lines)
{
    m_lineLimit = std::max(1, lines);
    if (m_live)
        document()->setMaximumBlockCount(m_lineLimit);
}

void TRichTextPane::AddLine(const QString &text, TColor color)
{
    AddLine(text, color, false);
}

void TRichTextPane::AddLine(const QString &text, TColor color, bool bullet)
{
    if (!m_live) {
        m_gathered.append({text, color, bullet, m_tabs});
        if (!m_updating)
            apply();
        return;
    }
    // A text of many lines counts as that many against the limit; lines
    // beyond it would leave the pane at the next frame anyway, so they are
    // never laid out.
    if (!text.contains(QLatin1Char('\n'))) {
        m_gathered.append({text, color, bullet, m_tabs});
    } else {
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (qsizetype i = std::max<qsizetype>(0, lines.size() - m_lineLimit); i < lines.size(); ++i)
            m_gathered.append({lines[i], color, bullet, m_tabs});
    }
    if (m_gathered.size() > m_lineLimit)
        m_gathered.remove(0, m_gathered.size() - m_lineLimit);
    if (!m_updating)
        m_frame->Request();
}

void TRichTextPane::BeginUpdate()
{
    m_updating = true;
}

void TRichTextPane::EndUpdate()
{
    m_updating = false;
    if (m_live)
        m_frame->Request();
    else
        apply();
}

void TRichTextPane::Flush() const
{
    if (!m_gathered.isEmpty() || m_scrollDue)
        const_cast<TRichTextPane *>(this)->apply();
}

void TRichTextPane::applyFrame()
{
    // A hidden pane keeps its lines gathered (bounded) until it is shown.
    if (isVisible())
        apply(true);
}

void TRichTextPane::showEvent(QShowEvent *event)
{
    QTextEdit::showEvent(event);
    if (m_live && (!m_gathered.isEmpty() || m_scrollDue))
        m_frame->Request();
}

// The lines gathered go in as one edit (with as many as the pane keeps, the
// old ones all leave first). A frame takes as many as were laid out within
// its budget the frame before, layout included; the rest wait for the next.
void TRichTextPane::apply(bool frame)
{
    // More lines came than the pane keeps: they come faster than anyone
    // reads them, so while that lasts the pane is laid out less often.
    const bool flooded = m_live && m_gathered.size() >= m_lineLimit;
    if (m_live)
        m_frame->setInterval(flooded ? FloodFrameMs : TFrameTimer::FrameMs);
    if (flooded) {
        clear();
        m_hasLines = false;
    }
    if (!m_gathered.isEmpty()) {
        const qsizetype n = frame ? std::min<qsizetype>(m_linesPerFrame, m_gathered.size()) : m_gathered.size();
        QElapsedTimer clock;
        clock.start();
        QTextCursor cursor(document());
        cursor.beginEditBlock();
        for (qsizetype i = 0; i < n; ++i)
            insertLine(cursor, m_gathered[i]);
        cursor.endEditBlock();
        m_gathered.remove(0, n);
        if (frame) {
            if (clock.elapsed() > FrameBudgetMs)
                m_linesPerFrame = std::max(16, m_linesPerFrame / 2);
            else if (n == m_linesPerFrame && clock.elapsed() < FrameBudgetMs / 2)
                m_linesPerFrame = std::min(4096, m_linesPerFrame * 2);
        }
        if (!m_gathered.isEmpty()) {
            m_frame->Request();
            return; // scrolled once all are in
        }
    }
    if (m_scrollDue) {
        m_scrollDue = false;
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    }
}

void TRichTextPane::insertLine(QTextCursor &cursor, const TGathered &line)
{
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setForeground(toQColor(line.color));
    // The first line of an empty document goes into its existing block.
    if (m_hasLines || !document()->isEmpty())
        cursor.insertBlock();
    m_hasLines = true;
    cursor.insertText(line.text, format);
    if (!line.tabs.isEmpty()) {
        QTextBlockFormat tabs;
        tabs.setTabPositions(line.tabs);
        cursor.mergeBlockFormat(tabs);
    }
    // A new paragraph takes over the one before it, list included: bullet
    // lines join (or start) a list, other lines leave it.
    const QTextBlock block = cursor.block();
    if (line.bullet) {
        if (!block.textList()) {
            QTextListFormat list;
            list.setStyle(QTextListFormat::ListDisc);
            list.setIndent(1);
            cursor.createList(list);
        }
        // Tab stops count from the text, which the list indents.
        const qreal indent = document()->indentWidth();
        QList<QTextOption::Tab> tabs;
        for (const QTextOption::Tab &t : block.blockFormat().tabPositions())
            if (t.position > indent)
                tabs << QTextOption::Tab(t.position - indent, t.type);
        QTextBlockFormat format;
        format.setRightMargin(10);
        format.setTabPositions(tabs);
        cursor.mergeBlockFormat(format);
    } else if (QTextList *list = block.textList()) {
        list->remove(block);
        QTextBlockFormat plain; // the pane's tab stops stay
        plain.setTabPositions(block.blockFormat().tabPositions());
        cursor.setBlockFormat(plain);
    }
}

void TRichTextPane::Clear()
{
    m_gathered.clear();
    m_scrollDue = false;
    clear();
    m_hasLines = false;
}

void TRichTextPane::SetTabs(const QList<QTextOption::Tab> &tabs)
{
    m_tabs = tabs;
}

void TRichTextPane::ScrollToEnd()
{
    m_scrollDue = true;
    if (!m_updating && !(m_live && m_frame->isActive()))
        Flush();
}

QString TRichTextPane::Text() const
{
    Flush();
    return toPlainText();
}

void TRichTextPane::focusInEvent(QFocusEvent *event)
{
    QTextEdit::focusInEvent(event);
    emit focused(this);
}
