// A panel used as a button: a coloured, captioned area (or a picture) that reacts to a click.
// A press and a release of the left button inside it emit clicked(); it shows the hand cursor.
#pragma once

#include <QColor>
#include <QLabel>

namespace vantiro::ui {

class PanelButton : public QLabel {
    Q_OBJECT
public:
    enum class Bevel { None, Raised };

    explicit PanelButton(const QString &caption = QString(), QWidget *parent = nullptr);

    // Background colour; an invalid colour leaves the background to the parent (transparent).
    void setColor(const QColor &color);
    QColor color() const { return color_; }

    void setBevel(Bevel bevel);
    Bevel bevel() const { return bevel_; }

    // Caption font: family, size in pixels, bold, and the caption's colour.
    void setCaptionFont(const QString &family, int pixelSize, bool bold, const QColor &textColor);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QColor color_;
    Bevel bevel_ = Bevel::Raised;
    bool pressed_ = false;
};

} // namespace vantiro::ui
