#pragma once
#include "support/RichPane.h"
#include <QTextEdit>
#include <QTextOption>

// A rich-text output pane: each line gets its colour as it is added.
class TRichTextPane : public QTextEdit, public IRichPane {
    Q_OBJECT
public:
    explicit TRichTextPane(QWidget *parent = nullptr);

    void AddLine(const QString &text, TColor color) override;
    void Clear() override;
    void ScrollToEnd() override;
    QString Text() const override;
    void BeginUpdate() override;
    void EndUpdate() override;
    // Tab stops of the lines added from now on.
    void SetTabs(const QList<QTextOption::Tab> &tabs);

signals:
    // Emitted when the pane takes the keyboard focus, so a window can make it
    // the selected pane.
    void focused(TRichTextPane *pane);

protected:
    void focusInEvent(QFocusEvent *event) override;

private:
    bool m_hasLines = false;
    QTextCursor m_update; // holds the edit block between BeginUpdate and EndUpdate
    QList<QTextOption::Tab> m_tabs;
};
