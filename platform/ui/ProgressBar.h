#pragma once

#include <QWidget>

namespace platform {

// The progress bar with the platform's own rules: a range of two 16-bit
// values (wider numbers keep their low 16 bits, read without sign), a step,
// and a position that starts over from the minimum when a step carries it
// past the maximum. Drawn as the era drew it: a sunken box filled from the
// left with blocks of the highlight colour.
class ProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit ProgressBar(QWidget* parent = nullptr);

    // PBM_SETRANGE: each bound keeps its low 16 bits. The position is kept
    // inside the new range.
    void SetRange(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    int GetPos() const { return m_pos; }
    // PBM_SETSTEP. Returns the previous step.
    int SetStep(int step);
    // PBM_STEPIT: one step; past the maximum (or below the minimum for a
    // backward step) the bar starts over. Returns the previous position.
    int StepIt();

    QSize sizeHint() const override { return {150, 14}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Moved(int oldPos);
    double FractionAt(int pos) const;
    // How many pixels of the bar are filled at `pos`.
    int Filled(int pos) const;
    int m_lower = 0;
    int m_upper = 100;
    int m_pos = 0;
    int m_step = 10;
};

} // namespace platform
