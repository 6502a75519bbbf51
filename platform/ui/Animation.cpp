/*
 * Plays an AVI clip by decoding 8-bit frames into an image that paintEvent draws. Open loads the
 * bytes, the clip, the decoder and the colour table in that order, and Close drops them again.
 * While playing, the timer only prompts Tick; FrameAt works out the frame from the clock, and Show
 * decodes it and asks for a repaint.
 */
#include "platform/ui/Animation.h"

#include "platform/formats/Resources.h"

#include <QPainter>

namespace platform {

namespace {
constexpr const char* kAviType = "AVI";
constexpr unsigned kLastFrame = 0xFFFF;
} // namespace

Animation::Animation(QWidget* parent, DWORD style) : QWidget(parent), m_style(style) {
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &Animation::Tick);
}

Animation::~Animation() = default;

BOOL Animation::Open(unsigned resourceId) {
    auto bytes = platform::FindResource(kAviType, platform::ResourceName::FromId(resourceId));
    if (!bytes) {
        Close();
        // Set after Close, which leaves the error text alone. The message gives the low 16 bits of
        // the number.
        m_error =
            "There is no clip " + std::to_string(resourceId & 0xFFFF) + " among the resources.";
        return FALSE;
    }
    return OpenBytes({bytes->begin(), bytes->end()});
}

BOOL Animation::OpenBytes(std::vector<std::uint8_t> bytes) {
    Close();
    // The bytes must be in their final place before ReadAvi, since the clip's frames point into
    // them.
    m_bytes = std::move(bytes);
    platform::AviClip clip;
    if (!platform::ReadAvi(m_bytes, clip, m_error)) {
        m_bytes.clear();
        return FALSE;
    }
    m_clip = std::move(clip);
    m_decoder = std::make_unique<platform::AviFrameDecoder>(*m_clip);
    m_error.clear();

    m_colours.clear();
    for (std::uint32_t c : m_clip->palette)
        m_colours.push_back(c);
    // Pads a short palette to 256 entries, so any 8-bit pixel is a valid index.
    m_colours.resize(256, qRgb(0, 0, 0));
    m_decoder->Seek(0);
    if (m_style & win::ACS_TRANSPARENT) {
        // The top-left pixel as shown; the frames store the bottom row first.
        const std::size_t topLeft =
            static_cast<std::size_t>(m_clip->height - 1) * m_decoder->Stride();
        const QRgb background = m_colours[m_decoder->Pixels()[topLeft]];
        // Works by colour, not index, so other palette entries of the same colour turn transparent
        // too.
        for (QRgb& c : m_colours)
            if (c == background)
                c = qRgba(0, 0, 0, 0);
    }
    if (!(m_style & win::ACS_CENTER))
        resize(m_clip->width, m_clip->height);
    // Rounds to the nearest millisecond, so 66667 becomes 67, and never goes below 1. The rounding
    // causes no drift, because frames are chosen by the clock.
    m_timer.setInterval(std::max(1, static_cast<int>((m_clip->microsecondsPerFrame + 500) / 1000)));
    m_shown = 0;
    Show(0);
    if (m_style & win::ACS_AUTOPLAY)
        Play(0, kLastFrame, -1);
    updateGeometry();
    return TRUE;
}

// Frame numbers past the end are cut to the last frame, and a range that then runs backwards is
// refused. A negative repeat loops until stopped; zero stops playback at once and still returns
// TRUE.
BOOL Animation::Play(unsigned from, unsigned to, int repeat) {
    if (!m_clip)
        return FALSE;
    const std::size_t last = m_clip->frames.size() - 1;
    m_from = std::min<std::size_t>(from, last);
    m_to = to == kLastFrame ? last : std::min<std::size_t>(to, last);
    if (m_to < m_from)
        return FALSE;
    m_repeat = repeat;
    if (repeat == 0)
        return Stop();
    m_playing = true;
    m_clock.start();
    Show(m_from);
    m_timer.start();
    return TRUE;
}

BOOL Animation::Stop() {
    m_timer.stop();
    m_playing = false;
    return TRUE;
}

BOOL Animation::Close() {
    Stop();
    // Taken down in reverse of the loading order: the decoder, then the clip it was made from,
    // then the bytes the clip points into.
    m_decoder.reset();
    m_clip.reset();
    m_bytes.clear();
    m_image = QImage();
    m_shown = 0;
    update();
    return TRUE;
}

// With frames 2 to 4 at 100000 microseconds each, 450000 gives n = 4 and 4 % 3 = 1, so frame 3.
// With a repeat of 1, n has passed the 3 frames due and the last frame, 4, stays.
std::size_t Animation::FrameAt(std::int64_t elapsedUs) const {
    if (!m_clip || elapsedUs < 0)
        return m_from;
    const std::size_t length = m_to - m_from + 1;
    const std::uint64_t n = static_cast<std::uint64_t>(elapsedUs) / m_clip->microsecondsPerFrame;
    if (m_repeat > 0 &&
        n >= static_cast<std::uint64_t>(length) * static_cast<std::uint64_t>(m_repeat))
        return m_to;
    return m_from + static_cast<std::size_t>(n % length);
}

void Animation::Tick() {
    if (!m_clip || !m_playing)
        return;
    const std::int64_t elapsedUs = m_clock.nsecsElapsed() / 1000;
    // Shown before the test for the end, so the final frame is on screen when playback stops.
    Show(FrameAt(elapsedUs));
    const std::size_t length = m_to - m_from + 1;
    if (m_repeat > 0 &&
        static_cast<std::uint64_t>(elapsedUs) / m_clip->microsecondsPerFrame >=
            static_cast<std::uint64_t>(length) * static_cast<std::uint64_t>(m_repeat))
        Stop();
}

void Animation::Show(std::size_t frame) {
    if (!m_decoder)
        return;
    // Several ticks can fall within one frame; those neither decode nor emit FrameShown again.
    // After Close the image is null, so frame 0 of a new clip is still drawn.
    if (frame == m_shown && !m_image.isNull())
        return;
    m_decoder->Seek(frame);
    m_shown = m_decoder->Frame();
    const std::vector<std::uint8_t>& pixels = m_decoder->Pixels();
    QImage bottomUp(pixels.data(), m_clip->width, m_clip->height,
                    static_cast<qsizetype>(m_decoder->Stride()), QImage::Format_Indexed8);
    bottomUp.setColorTable(QList<QRgb>(m_colours.begin(), m_colours.end()));
    m_image = bottomUp.mirrored(false, true); // a deep copy, top row first
    update();
    emit FrameShown(static_cast<int>(m_shown));
}

QSize Animation::sizeHint() const {
    return m_clip ? QSize(m_clip->width, m_clip->height) : QSize(20, 20);
}

void Animation::paintEvent(QPaintEvent*) {
    if (m_image.isNull())
        return;
    QPainter painter(this);
    QPoint at(0, 0);
    // The offset goes negative when the clip is larger than the widget, which crops it evenly on
    // both sides.
    if (m_style & win::ACS_CENTER)
        at = QPoint((width() - m_image.width()) / 2, (height() - m_image.height()) / 2);
    painter.drawImage(at, m_image);
}

} // namespace platform
