#pragma once
#include "support/RichPane.h"
#include <QTextEdit>
#include <QTextOption>

class TFrameTimer;

// A rich-text output pane: each line gets its colour as it is added.
//
// A live output pane (SetLiveOutput) gathers the lines added and lays them
// out at most once per frame, and only while it is shown, then scrolls if
// asked to; it keeps the newest LineLimit() lines (the ping settings' pane
// lines), older ones leave it. Reading the pane (Text(), Flush()) applies
// what it has gathered first.
class TRichTextPane : public QTextEdit, public IRichPane {
    Q_OBJECT
public:
    explicit TRichTextPane(QWidget *parent = nullptr);

    void AddLine(const QString &text, TColor color) override;
    // A line that joins (or starts) the pane's bullet list, or, with bullet
    // false, leaves it.
    void AddLine(const QString &text, TColor color, bool bullet);
    void Clear() override;
    void ScrollToEnd() override;
    QString Text() const override;
    void BeginUpdate() override;
    void EndUpdate() override;
    // Tab stops of the lines added from now on.
    void SetTabs(const QList<QTextOption::Tab> &tabs);

    void SetLiveOutput(bool live);
    int LineLimit() const { return m_lineLimit; }
    void SetLineLimit(int lines);
    // Lays out the lines gathered so far, now; they are part of the pane's
    // content, so reading it (also through a const reference) comes first.
    void Flush() const;

signals:
    // Emitted when the pane takes the keyboard focus, so a window can make it
    // the selected pane.
    void focused(TRichTextPane *pane);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct TGathered {
        QString text;
        TColor color;
        bool bullet;
        QList<QTextOption::Tab> tabs;
    };
    void apply(bool frame = false);
    void applyFrame();
    void insertLine(QTextCursor &cursor, const TGathered &line);

    bool m_hasLines = false;
    bool m_live = false;
    bool m_updating = false;  // between BeginUpdate and EndUpdate
    bool m_scrollDue = false; // ScrollToEnd came while lines were gathered
    int m_lineLimit;
    int m_linesPerFrame = 256; // what a frame lays out, kept within its budget
    QList<TGathered> m_gathered;
    TFrameTimer *m_frame = nullptr;
    QList<QTextOption::Tab> m_tabs;
};
