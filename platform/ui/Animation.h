#pragma once

#include "platform/base/WinTypes.h"
#include "platform/formats/AviReader.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace win {
// Animation control styles.
enum : DWORD {
    ACS_CENTER = 0x0001,
    ACS_TRANSPARENT = 0x0002,
    ACS_AUTOPLAY = 0x0004,
    ACS_TIMER = 0x0008,
};
} // namespace win

namespace platform {

// The animation control: plays a silent RLE8 AVI clip from the program's
// resources (type "AVI") at the clip's own rate. With ACS_AUTOPLAY it plays
// in an endless loop from the moment it is opened; with ACS_TRANSPARENT the
// clip's background (the colour of its first frame's top-left pixel) lets
// the window beneath show through; without ACS_CENTER it takes the clip's
// size. Frames follow the clock, not the number of timer ticks, so a late
// tick (the thread was busy) shows the frame that is due.
class Animation : public QWidget {
    Q_OBJECT
public:
    explicit Animation(QWidget* parent = nullptr, DWORD style = 0);
    ~Animation() override;

    void SetStyle(DWORD style) { m_style = style; }
    DWORD Style() const { return m_style; }

    // ACM_OPEN with a resource number. FALSE when the resource is
    // missing or is not a clip this control plays (ErrorText says why).
    BOOL Open(unsigned resourceId);
    // ACM_PLAY: frames `from` to `to` (0xFFFF: the last), `repeat` times
    // (-1: without end).
    BOOL Play(unsigned from, unsigned to, int repeat);
    BOOL Stop();
    BOOL Close();

    bool IsOpen() const { return m_clip.has_value(); }
    bool IsPlaying() const { return m_playing; }
    int CurrentFrame() const { return static_cast<int>(m_shown); }
    // The frame as shown, background already made transparent when asked.
    const QImage& CurrentImage() const { return m_image; }
    const platform::AviClip* Clip() const { return m_clip ? &*m_clip : nullptr; }
    int TimerInterval() const { return m_timer.interval(); }
    const std::string& ErrorText() const { return m_error; }

    // The frame due `elapsedUs` after play began, for the playing range.
    std::size_t FrameAt(std::int64_t elapsedUs) const;

    QSize sizeHint() const override;

signals:
    void FrameShown(int frame);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BOOL OpenBytes(std::vector<std::uint8_t> bytes);
    void Tick();
    void Show(std::size_t frame);

    DWORD m_style = 0;
    std::vector<std::uint8_t> m_bytes; // the clip's own copy: frames point into it
    std::optional<platform::AviClip> m_clip;
    std::unique_ptr<platform::AviFrameDecoder> m_decoder;
    std::vector<QRgb> m_colours;
    QImage m_image;
    QTimer m_timer;
    QElapsedTimer m_clock;
    std::size_t m_from = 0, m_to = 0, m_shown = 0;
    int m_repeat = -1;
    bool m_playing = false;
    std::string m_error;
};

} // namespace platform
