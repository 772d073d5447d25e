#pragma once
#include "support/OrvikColor.h"
#include <QString>
#include <QStringList>
#include <QList>

// What the program's routines need of a rich-text output pane. Windows use the
// widget implementation; core code and tests can use TLinePane.
class IRichPane {
public:
    virtual ~IRichPane() = default;
    // Appends one line in the given colour.
    virtual void AddLine(const QString &text, TColor color) = 0;
    virtual void Clear() = 0;
    virtual void ScrollToEnd() = 0;
    // The whole text, lines joined with '\n'.
    virtual QString Text() const = 0;
    // The lines added between the two calls are laid out once, at the end
    // (many lines in one go).
    virtual void BeginUpdate() {}
    virtual void EndUpdate() {}
};

// The pane's lines replaced by these, in one colour, then scrolled to the end.
inline void ReplaceLines(IRichPane &pane, const QStringList &lines, TColor color)
{
    pane.Clear();
    for (const QString &line : lines)
        pane.AddLine(line, color);
    pane.ScrollToEnd();
}

// A pane without a window: it keeps the lines and their colours.
class TLinePane : public IRichPane {
public:
    struct Line {
        QString text;
        TColor color;
        bool operator==(const Line &) const = default;
    };

    void AddLine(const QString &text, TColor color) override { lines.append({text, color}); }
    void Clear() override { lines.clear(); }
    void ScrollToEnd() override { ++scrolls; }
    QString Text() const override
    {
        QStringList all;
        for (const Line &l : lines)
            all << l.text;
        return all.join(QLatin1Char('\n'));
    }

    QList<Line> lines;
    int scrolls = 0;
};

// Appends the lines in their colours, then, when asked, scrolls to the end.
inline void AddLines(IRichPane &pane, const QList<TLinePane::Line> &lines, bool scroll)
{
    for (const TLinePane::Line &line : lines)
        pane.AddLine(line.text, line.color);
    if (scroll)
        pane.ScrollToEnd();
}
