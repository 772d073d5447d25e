#pragma once
#include "support/RichPane.h"
#include <QPlainTextEdit>

// A plain-text output pane for large texts (a console's output): lines keep
// the colour they were added in, but layout is per line, so appending and
// replacing hundreds of thousands of lines stays fast. Its text is that of
// the lines added (Text()); an empty line below them takes the next one.
class TPlainTextPane : public QPlainTextEdit, public IRichPane {
    Q_OBJECT
public:
    explicit TPlainTextPane(QWidget *parent = nullptr);

    void AddLine(const QString &text, TColor color) override;
    void Clear() override;
    void ScrollToEnd() override;
    QString Text() const override;
    // Every line takes the colour.
    void SetAllColor(const QColor &color);

signals:
    // Emitted when the pane takes the keyboard focus, so a window can make it
    // the selected pane.
    void focused(TPlainTextPane *pane);

protected:
    void focusInEvent(QFocusEvent *event) override;

private:
    bool m_hasLines = false;
};
