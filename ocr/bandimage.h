#pragma once

#include <QImage>

#include <memory>

struct Pix;

// A band of a screenshot made ready to read: dark text on a light ground whatever the page's
// theme, without the long rules and table borders that the engine takes for letters, and
// enlarged when its text is smaller than the size the engine reads best.
class BandImage
{
public:
    explicit BandImage(const QImage &rows);
    ~BandImage();
    BandImage(const BandImage &) = delete;
    BandImage &operator=(const BandImage &) = delete;

    // What to give the engine; null when the band has no pixels.
    Pix *pix() const { return m_pix; }
    // How much the band was enlarged: the engine's pixels over the band's.
    double scale() const { return m_scale; }
    // The height of the band's typical text line, from the top of its tallest letters to the
    // foot of its descenders, in the band's pixels; 0 when it shows no text lines.
    int lineHeight() const { return m_lineHeight; }
    // Whether the page was light text on a dark ground (it was turned).
    bool wasDark() const { return m_dark; }

    // Text lines this tall, or taller, read well as they are; smaller ones are enlarged to it.
    static constexpr int readableLineHeight = 36;
    // At most this much larger: past it, the time grows and the letters gain nothing.
    static constexpr double maxScale = 2.5;

private:
    Pix *m_pix = nullptr;
    double m_scale = 1;
    int m_lineHeight = 0;
    bool m_dark = false;
};
