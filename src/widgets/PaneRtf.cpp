/*
 * Converts a rich-text pane to and from RTF. The pane's blocks are turned into coloured lines that
 * TRtfWriter writes, and ReadRtfLines reads lines back, which the pane adds one by one.
 */
#include "widgets/PaneRtf.h"

#include "widgets/ModalForm.h"
#include "widgets/RichTextPane.h"

#include <QTextBlock>
#include <QTextDocument>

QList<TRtfLine> RichPaneLines(const TRichTextPane &pane, TColor textColor)
{
    QList<TRtfLine> lines;
    for (QTextBlock b = pane.document()->begin(); b.isValid(); b = b.next()) {
        TColor color = textColor;
        // Only the first fragment counts, because the loop breaks after it: a line takes the
        // colour its text starts with.
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.hasProperty(QTextFormat::ForegroundBrush))
                color = toTColor(f.foreground().color());
            break;
        }
        // An empty block has no fragments, so its own character format gives its colour.
        if (b.begin().atEnd() && b.charFormat().hasProperty(QTextFormat::ForegroundBrush))
            color = toTColor(b.charFormat().foreground().color());
        lines.append({b.text(), color, b.textList() != nullptr});
    }
    // A cleared document still holds one empty block; dropping it makes an empty pane have no
    // lines.
    if (lines.size() == 1 && lines.first().Text.isEmpty())
        lines.clear();
    return lines;
}

QByteArray RichPaneRtf(const TRichTextPane &pane)
{
    TRtfWriter writer;
    writer.DefaultColor = TColor(0, 0, 0);
    writer.AddLines(RichPaneLines(pane, writer.DefaultColor));
    return writer.Document();
}

bool LoadRichPaneRtf(TRichTextPane &pane, const QByteArray &document)
{
    bool ok = false;
    const QList<TRtfLine> lines = ReadRtfLines(document, &ok);
    // A failed read returns before Clear, so the pane keeps its lines.
    if (!ok)
        return false;
    pane.Clear();
    for (const TRtfLine &line : lines)
        pane.AddLine(line.Text, line.Color);
    pane.ScrollToEnd();
    return true;
}
