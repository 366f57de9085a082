// The canvas on Qt: paints a QImage with QPainter the way the system's canvas control draws.
#pragma once

#include <QColor>
#include <QImage>

#include "platform/canvas.h"

namespace platform {

// The one place where a 0x00BBGGRR colour becomes a Qt colour.
QColor toQColor(Colour colour);

class QImageCanvas : public Canvas {
  public:
    QImageCanvas(int width = 1, int height = 1);

    void setPenStyle(int style) override { penStyle_ = style; }
    void setPenWidth(int width) override { penWidth_ = width; }
    void setPenColour(Colour colour) override { penColour_ = colour; }
    void setBrushStyle(int style) override { brushStyle_ = style; }
    void setFillColour(Colour colour) override { fillColour_ = colour; }
    void setTextColour(Colour colour) override { textColour_ = colour; }
    void setFontSize(int size) override { fontSize_ = size; }
    void setFontBold(bool bold) override { fontBold_ = bold; }
    void setFontEscapement(int tenths) override { escapement_ = tenths; }
    void setMousePointer(int pointer) override { pointer_ = pointer; }
    int mousePointer() const { return pointer_; }

    int width() const override { return image_.width(); }
    int height() const override { return image_.height(); }
    void resize(int width, int height) override;

    void clear() override;
    void line(int x1, int y1, int x2, int y2) override;
    void rectangle(int x1, int y1, int x2, int y2) override;
    void polygon(const std::vector<int>& xy) override;
    void text(int x, int y, const std::string& text) override;
    std::string pictureBytes() const override;

    // Copies the whole drawing onto another canvas at (0, 0).
    void copyTo(QImageCanvas& target) const;
    void setBackground(const QImage& picture);
    const QImage& image() const { return image_; }

    // Font face of the canvas ("宋体" unless changed); mapped to the installed CJK font.
    void setFontName(const std::string& gbkName) { fontName_ = gbkName; }

  private:
    void preparePen(class QPainter& painter) const;

    QImage image_;
    QImage background_;
    int penStyle_ = kPenSolid;
    int penWidth_ = 1;
    Colour penColour_ = 0;
    int brushStyle_ = kBrushNone;
    Colour fillColour_ = 0xFFFFFF;
    Colour textColour_ = 0;
    int fontSize_ = 9;
    bool fontBold_ = false;
    int escapement_ = 0;
    int pointer_ = kPointerDefault;
    std::string fontName_ = "宋体";
};

}  // namespace platform
