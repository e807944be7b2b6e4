#pragma once
// A round status light: red or green.
#include <QWidget>

class TStatusLight : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool lit READ lit WRITE setLit)
public:
    explicit TStatusLight(QWidget* parent = nullptr);
    // Green when lit, red otherwise.
    bool lit() const { return m_lit; }
    void setLit(bool on);
    QColor color() const;
    QSize sizeHint() const override { return {18, 18}; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    bool m_lit = false;
};
