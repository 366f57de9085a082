// The canvas the geometry and the editor draw on: an interface free of any window toolkit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A colour as the system stores it: 0x00BBGGRR (red in the low byte).
using Colour = uint32_t;

enum PenStyle : int { kPenNone = 0, kPenSolid = 1, kPenDashed = 2 };
enum BrushStyle : int { kBrushNone = 0, kBrushSolid = 1 };
enum MousePointer : int { kPointerDefault = 0, kPointerCross = 2, kPointerMove = 8, kPointerHand = 14 };

// Every coordinate is an integer pixel; callers truncate toward zero before drawing.
class Canvas {
  public:
    virtual ~Canvas() = default;

    // Drawing state. Pen width 0 and 1 draw one pixel; dashed pens are one pixel.
    virtual void setPenStyle(int style) = 0;
    virtual void setPenWidth(int width) = 0;
    virtual void setPenColour(Colour colour) = 0;
    virtual void setBrushStyle(int style) = 0;
    virtual void setFillColour(Colour colour) = 0;
    virtual void setTextColour(Colour colour) = 0;
    virtual void setFontSize(int size) = 0;
    virtual void setFontBold(bool bold) = 0;
    // Text angle in tenths of a degree, counter-clockwise (900 = running upward).
    virtual void setFontEscapement(int tenths) = 0;
    virtual void setMousePointer(int pointer) = 0;

    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual void resize(int width, int height) = 0;

    virtual void clear() = 0;
    virtual void line(int x1, int y1, int x2, int y2) = 0;
    virtual void rectangle(int x1, int y1, int x2, int y2) = 0;
    // Vertices as x, y pairs.
    virtual void polygon(const std::vector<int>& xy) = 0;
    // A GBK text anchored at its top-left corner.
    virtual void text(int x, int y, const std::string& text) = 0;
    // The whole drawing as the bytes of a 24-bit uncompressed BMP file.
    virtual std::string pictureBytes() const = 0;
};

// A number written on the canvas follows the system's number-to-text rule.
void drawNumber(Canvas& canvas, int x, int y, double value);

// The state a recorded operation was drawn with.
struct CanvasState {
    int penStyle = kPenSolid;
    int penWidth = 1;
    Colour penColour = 0;
    int brushStyle = kBrushNone;
    Colour fillColour = 0xFFFFFF;
    Colour textColour = 0;
    int fontSize = 9;
    bool fontBold = false;
    int fontEscapement = 0;
};

// A canvas that records what is drawn on it, for tests.
class RecordingCanvas : public Canvas {
  public:
    enum class Op { Clear, Line, Rectangle, Polygon, Text };
    struct Entry {
        Op op;
        std::vector<int> coords;  // line/rectangle: x1 y1 x2 y2; polygon: pairs; text: x y
        std::string text;
        CanvasState state;
    };

    void setPenStyle(int style) override { state.penStyle = style; }
    void setPenWidth(int width) override { state.penWidth = width; }
    void setPenColour(Colour colour) override { state.penColour = colour; }
    void setBrushStyle(int style) override { state.brushStyle = style; }
    void setFillColour(Colour colour) override { state.fillColour = colour; }
    void setTextColour(Colour colour) override { state.textColour = colour; }
    void setFontSize(int size) override { state.fontSize = size; }
    void setFontBold(bool bold) override { state.fontBold = bold; }
    void setFontEscapement(int tenths) override { state.fontEscapement = tenths; }
    void setMousePointer(int p) override { pointer = p; }
    int width() const override { return width_; }
    int height() const override { return height_; }
    void resize(int w, int h) override { width_ = w, height_ = h; }
    void clear() override { entries.push_back({Op::Clear, {}, {}, state}); }
    void line(int x1, int y1, int x2, int y2) override {
        entries.push_back({Op::Line, {x1, y1, x2, y2}, {}, state});
    }
    void rectangle(int x1, int y1, int x2, int y2) override {
        entries.push_back({Op::Rectangle, {x1, y1, x2, y2}, {}, state});
    }
    void polygon(const std::vector<int>& xy) override { entries.push_back({Op::Polygon, xy, {}, state}); }
    void text(int x, int y, const std::string& t) override {
        entries.push_back({Op::Text, {x, y}, t, state});
    }
    std::string pictureBytes() const override { return {}; }

    std::vector<Entry> ofKind(Op op) const {
        std::vector<Entry> out;
        for (const Entry& e : entries)
            if (e.op == op) out.push_back(e);
        return out;
    }

    CanvasState state;
    int pointer = kPointerDefault;
    std::vector<Entry> entries;

  private:
    int width_ = 0, height_ = 0;
};

}  // namespace platform
