#pragma once
// A parser of SVG 1.1 path data that reduces every segment to move, line, cubic and close
// commands. It stops at the first error and keeps what it parsed before it.

#include <QString>

#include "engine/painting/paint.h"

namespace orlith {

class PathSink {
public:
    virtual ~PathSink() = default;
    virtual void moveTo(double x, double y) = 0;
    virtual void lineTo(double x, double y) = 0;
    virtual void cubicTo(double x1, double y1, double x2, double y2, double x3, double y3) = 0;
    virtual void close() = 0;
};

// Returns whether the whole text parsed; on an error the sink has what came before it.
bool parseSvgPathData(const QString& data, PathSink& sink);

// The path of SVG path data (what parses of it).
engine::Path pathFromSvgData(const QString& data);

}  // namespace orlith
