#pragma once
#include <QAbstractButton>

// A small read-only lamp with a caption: lit while enabled, dark while disabled.
class TIndicatorLamp : public QAbstractButton {
    Q_OBJECT
public:
    explicit TIndicatorLamp(const QString &caption, QWidget *parent = nullptr);

    bool isLit() const { return isEnabled(); }
    void setLit(bool lit) { setEnabled(lit); }
    // A lit lamp that shows its dimmed picture (a closed result) instead.
    bool isDimmed() const { return m_dimmed; }
    void setDimmed(bool dimmed);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_dimmed = false;
};
