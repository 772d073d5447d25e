#pragma once
// Rich-text panes to and from RTF documents.
#include "report/RtfWriter.h"

class TRichTextPane;

// The lines of a pane with their colours; text without a colour of its own
// is in textColor. An empty pane has no lines.
QList<TRtfLine> RichPaneLines(const TRichTextPane &pane, TColor textColor);

// The pane as an RTF document (black as the document's colour; each line
// keeps its own).
QByteArray RichPaneRtf(const TRichTextPane &pane);

// Replaces the pane's lines with those of an RTF document; false (and the
// pane left as it was) when the bytes are not one.
bool LoadRichPaneRtf(TRichTextPane &pane, const QByteArray &document);
