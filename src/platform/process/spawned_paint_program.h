#pragma once

#include "platform/paint_program.h"

// A paint program found on the executable search path when an edit starts, run directly (no
// shell) with the image's path as its one argument.
class SpawnedPaintProgram : public PaintProgram
{
public:
    explicit SpawnedPaintProgram(QString program) : program(std::move(program)) {}
    void edit(const QString &absolute_path, const std::function<bool()> &keep_waiting) override;

private:
    QString program;
};

// KDE's paint program, the desktop's counterpart of a simple bitmap editor.
inline constexpr char DEFAULT_PAINT_PROGRAM[] = "kolourpaint";
