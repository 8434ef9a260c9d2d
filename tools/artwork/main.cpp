// Draws the app's own artwork: the character in each of its ten moods and the brand mark,
// saved as 512 px WebP files. Run it again after changing a drawing and commit the files:
//   artwork <app/assets/images>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// The drawing code gives its positions and lengths in percent and converts them through at() and
// u(), so another side length rescales the pictures without touching the shapes.
constexpr int kSide = 512;

// drawEye and drawMouth switch over these values without a default branch, so a value added here
// without a case of its own draws nothing.
enum class Eyes { open, happy, sleepy, closed, wide, sad, stars, look };
enum class Mouth { smile, grin, flat, open, frown, wavy, small };

// main fills this by position, and the four flags at the end are all bools, so changing their
// order would swap features between moods without a compile error. The file field is the name
// without folder or extension.
struct Mood {
    const char* file;
    QColor body;   // the main tint of the body
    QColor belly;  // the lighter front
    Eyes eyes;
    Mouth mouth;
    bool blush = false;
    bool sweat = false;
    bool brows = false;     // worried brows
    bool antennaUp = true;  // the sprout on top stands up or droops
};

// Turns a point in percent of the canvas into pixels, with y growing downwards: at(50, 18) is
// (256, 92.16). The fraction is kept, and antialiasing makes use of it.
QPointF at(double x, double y) {
    return {x * kSide / 100.0, y * kSide / 100.0};
}
double u(double v) {
    return v * kSide / 100.0;
}

// Paints from back to front, so the order of the blocks decides what covers what. Pen and brush
// are left as the last shape set them, which is why the other drawing functions choose their own
// before painting.
void drawBody(QPainter& p, const Mood& m) {
    // Soft drop shape: wide at the bottom, rounded top.
    QPainterPath body;
    // Four curves run clockwise from the top centre and back to it. Left and right mirror each
    // other around x = 50, for example 78 with 22 and 90 with 10, so a change on one side needs
    // its counterpart on the other.
    body.moveTo(at(50, 18));
    body.cubicTo(at(78, 18), at(90, 48), at(88, 70));
    body.cubicTo(at(86, 90), at(68, 96), at(50, 96));
    body.cubicTo(at(32, 96), at(14, 90), at(12, 70));
    body.cubicTo(at(10, 48), at(22, 18), at(50, 18));

    // The gradient's centre lies up and left of the middle, on the same side as the shine below,
    // so both suggest one light source.
    QRadialGradient shade(at(40, 40), u(62));
    shade.setColorAt(0, m.body.lighter(125));
    shade.setColorAt(0.6, m.body);
    shade.setColorAt(1, m.body.darker(135));
    p.setPen(QPen(m.body.darker(160), u(1.2)));
    p.setBrush(shade);
    p.drawPath(body);

    // Belly.
    QRadialGradient belly(at(50, 74), u(26));
    belly.setColorAt(0, m.belly);
    // Ends in the belly's own colour with alpha 0, so the patch melts into the body at its sides
    // instead of ending in an edge.
    belly.setColorAt(1, QColor(m.belly.red(), m.belly.green(), m.belly.blue(), 0));
    p.setPen(Qt::NoPen);
    p.setBrush(belly);
    p.drawEllipse(at(50, 74), u(26), u(18));

    // Shine on the top left.
    QRadialGradient shine(at(34, 32), u(10));
    shine.setColorAt(0, QColor(255, 255, 255, 150));
    shine.setColorAt(1, QColor(255, 255, 255, 0));
    p.setBrush(shine);
    p.drawEllipse(at(34, 32), u(10), u(7));

    // Feet.
    p.setBrush(m.body.darker(125));
    p.drawEllipse(at(36, 95), u(8), u(3.4));
    p.drawEllipse(at(64, 95), u(8), u(3.4));

    // Sprout.
    QPen stem(QColor(0x3f, 0x8f, 0x4f), u(2.2), Qt::SolidLine, Qt::RoundCap);
    p.setPen(stem);
    p.setBrush(Qt::NoBrush);
    QPainterPath s;
    s.moveTo(at(50, 19));
    if (m.antennaUp) {
        s.cubicTo(at(50, 12), at(52, 8), at(55, 6));
    } else {
        s.cubicTo(at(50, 13), at(54, 11), at(58, 13));
    }
    p.drawPath(s);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x58, 0xb3, 0x68));
    QPainterPath leaf;
    // Has to match the end point of the stem curve chosen above, (55, 6) upright or (58, 13)
    // drooping; otherwise the leaf floats free of the stem.
    QPointF tip = m.antennaUp ? at(55, 6) : at(58, 13);
    leaf.moveTo(tip);
    leaf.cubicTo(tip + QPointF(u(4), u(-6)), tip + QPointF(u(12), u(-2)),
                 tip + QPointF(u(12), u(2)));
    leaf.cubicTo(tip + QPointF(u(8), u(4)), tip + QPointF(u(2), u(3)), tip);
    p.drawPath(leaf);
}

// Draws one eye around its centre c. The left flag matters for the sad eye alone, where it puts
// the tear on the outer side of the face.
void drawEye(QPainter& p, QPointF c, Eyes kind, bool left) {
    const QColor ink(0x2b, 0x1d, 0x18);
    QPen line(ink, u(2.4), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (kind) {
        case Eyes::open:
        case Eyes::wide:
        case Eyes::look: {
            double r = kind == Eyes::wide ? u(6.2) : u(5.2);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawEllipse(c, r, r * 1.15);
            // The looking eye moves its pupil right and up, as a negative y is upwards; the other
            // two rest slightly below the centre. The highlight is placed relative to the pupil
            // and so moves with it.
            QPointF pupil = c + (kind == Eyes::look ? QPointF(u(1.2), u(-2)) : QPointF(0, u(0.6)));
            p.setBrush(ink);
            p.drawEllipse(pupil, r * 0.62, r * 0.7);
            p.setBrush(Qt::white);
            p.drawEllipse(pupil + QPointF(-r * 0.22, -r * 0.28), r * 0.2, r * 0.2);
            break;
        }
        case Eyes::happy: {
            p.setPen(line);
            p.setBrush(Qt::NoBrush);
            QPainterPath a;
            a.moveTo(c + QPointF(u(-5), u(1.5)));
            // A quadratic curve goes only half way towards its control point: ends at 1.5 and a
            // control at -6 give a peak of -2.25, an arch above the centre. The closed eye bends
            // the other way and reaches 1.5 below it.
            a.quadTo(c + QPointF(0, u(-6)), c + QPointF(u(5), u(1.5)));
            p.drawPath(a);
            break;
        }
        case Eyes::sleepy: {
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            QPainterPath lid;
            lid.moveTo(c + QPointF(u(-5.2), 0));
            // Qt counts arc angles counter-clockwise from the right, so starting at 180 and
            // sweeping 180 follows the lower half from left to right. The arc starts exactly at
            // the point of the moveTo, and closing the path gives the flat upper edge that the lid
            // line then covers.
            lid.arcTo(QRectF(c.x() - u(5.2), c.y() - u(5.5), u(10.4), u(11)), 180, 180);
            lid.closeSubpath();
            p.drawPath(lid);
            p.setBrush(ink);
            p.drawEllipse(c + QPointF(0, u(2)), u(3), u(2.6));
            p.setPen(line);
            p.drawLine(c + QPointF(u(-5.8), 0), c + QPointF(u(5.8), 0));
            break;
        }
        case Eyes::closed: {
            p.setPen(line);
            p.setBrush(Qt::NoBrush);
            QPainterPath a;
            a.moveTo(c + QPointF(u(-5), u(-1)));
            a.quadTo(c + QPointF(0, u(4)), c + QPointF(u(5), u(-1)));
            p.drawPath(a);
            break;
        }
        case Eyes::sad: {
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawEllipse(c, u(5), u(5.6));
            p.setBrush(ink);
            p.drawEllipse(c + QPointF(0, u(1.4)), u(3.1), u(3.4));
            p.setBrush(QColor(0x8e, 0xc8, 0xff));
            p.drawEllipse(c + QPointF(left ? u(-3) : u(3), u(7)), u(1.6), u(2.4));
            break;
        }
        case Eyes::stars: {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xff, 0xc2, 0x3d));
            QPainterPath star;
            for (int i = 0; i < 10; ++i) {
                // Ten corners, 36 degrees apart, starting straight up at -90 degrees. Even corners
                // lie 6.4 from the centre and odd ones 2.8, which makes five points: corner 0 is
                // at (0, -6.4), corner 1 at about (1.65, -2.27).
                double a = -M_PI / 2 + i * M_PI / 5;
                double r = i % 2 == 0 ? u(6.4) : u(2.8);
                QPointF q = c + QPointF(r * std::cos(a), r * std::sin(a));
                if (i == 0)
                    star.moveTo(q);
                else
                    star.lineTo(q);
            }
            star.closeSubpath();
            p.drawPath(star);
            break;
        }
    }
}

// Starts with an ink outline and no fill, which the line-shaped mouths use as it is. The grin and
// the open mouth set a fill before drawing, and without the NoBrush above, a curve would be filled
// with whatever brush was used last.
void drawMouth(QPainter& p, Mouth kind) {
    const QColor ink(0x2b, 0x1d, 0x18);
    QPen line(ink, u(2.2), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    QPointF c = at(50, 66);
    p.setBrush(Qt::NoBrush);
    p.setPen(line);
    QPainterPath m;
    switch (kind) {
        case Mouth::smile:
            m.moveTo(c + QPointF(u(-6), u(-1)));
            m.quadTo(c + QPointF(0, u(5)), c + QPointF(u(6), u(-1)));
            p.drawPath(m);
            break;
        case Mouth::grin:
            m.moveTo(c + QPointF(u(-8), u(-2)));
            m.quadTo(c + QPointF(0, u(10)), c + QPointF(u(8), u(-2)));
            m.closeSubpath();
            p.setBrush(QColor(0x8a, 0x2b, 0x2b));
            p.drawPath(m);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xff, 0x86, 0x86));
            p.drawEllipse(c + QPointF(0, u(3)), u(3.4), u(1.6));
            break;
        case Mouth::flat:
            p.drawLine(c + QPointF(u(-4.5), 0), c + QPointF(u(4.5), 0));
            break;
        case Mouth::open:
            p.setBrush(QColor(0x8a, 0x2b, 0x2b));
            p.drawEllipse(c, u(3), u(3.6));
            break;
        case Mouth::frown:
            m.moveTo(c + QPointF(u(-6), u(3)));
            m.quadTo(c + QPointF(0, u(-3.5)), c + QPointF(u(6), u(3)));
            p.drawPath(m);
            break;
        case Mouth::wavy:
            m.moveTo(c + QPointF(u(-6), u(1)));
            m.cubicTo(c + QPointF(u(-3), u(-2)), c + QPointF(u(-1), u(3)), c + QPointF(0, u(1)));
            // The control points on both sides of the joint lie on one line through it, with
            // direction (1, -2), so the two halves meet without a kink.
            m.cubicTo(c + QPointF(u(1), u(-1)), c + QPointF(u(3), u(3)), c + QPointF(u(6), u(1)));
            p.drawPath(m);
            break;
        case Mouth::small:
            m.moveTo(c + QPointF(u(-3), 0));
            m.quadTo(c + QPointF(0, u(2.6)), c + QPointF(u(3), 0));
            p.drawPath(m);
            break;
    }
}

QImage drawMood(const Mood& m) {
    QImage img(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before painting; transparency
    // also keeps the background out of the saved picture.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    drawBody(p, m);
    drawEye(p, at(38, 50), m.eyes, true);
    drawEye(p, at(62, 50), m.eyes, false);
    if (m.brows) {
        QPen brow(QColor(0x2b, 0x1d, 0x18), u(2), Qt::SolidLine, Qt::RoundCap);
        p.setPen(brow);
        // The outer ends sit lower, at 41, than the inner ones, at 39, and that slope gives the
        // worried look.
        p.drawLine(at(33, 41), at(42, 39));
        p.drawLine(at(58, 39), at(67, 41));
    }
    if (m.blush) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 120, 120, 110));
        p.drawEllipse(at(28, 60), u(5), u(3));
        p.drawEllipse(at(72, 60), u(5), u(3));
    }
    drawMouth(p, m.mouth);
    if (m.sweat) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x9c, 0xd4, 0xff));
        QPainterPath drop;
        drop.moveTo(at(78, 34));
        drop.cubicTo(at(82, 40), at(83, 44), at(78, 45));
        drop.cubicTo(at(73, 44), at(74, 40), at(78, 34));
        p.drawPath(drop);
    }
    return img;
}

// Builds the mark in layers: a darker tile 3.5 lower for depth, the face, a gloss, then the letter
// above its shadow. The lower tile ends at 95.5 percent and so still fits on the canvas.
QImage drawMark() {
    QImage img(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF tile(u(8), u(8), u(84), u(84));
    // Depth: a darker copy below the face.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xb8, 0x4a, 0x1c));
    p.drawRoundedRect(tile.translated(0, u(3.5)), u(22), u(22));
    QLinearGradient face(tile.topLeft(), tile.bottomRight());
    face.setColorAt(0, QColor(0xff, 0xb0, 0x6a));
    face.setColorAt(1, QColor(0xf0, 0x6a, 0x2c));
    p.setBrush(face);
    p.drawRoundedRect(tile, u(22), u(22));
    // The gloss fades out at the tile's middle, y = 50, while the rectangle it fills reaches down
    // to 52, so its lower edge cannot be seen.
    QLinearGradient gloss(tile.topLeft(), QPointF(tile.left(), tile.center().y()));
    gloss.setColorAt(0, QColor(255, 255, 255, 90));
    gloss.setColorAt(1, QColor(255, 255, 255, 0));
    p.setBrush(gloss);
    p.drawRoundedRect(tile.adjusted(u(3), u(3), u(-3), u(-40)), u(18), u(18));
    // The V, with a soft shadow beneath.
    auto vee = [](QPainterPath& v) {
        v.moveTo(at(28, 30));
        v.lineTo(at(50, 74));
        v.lineTo(at(72, 30));
    };
    QPainterPath v;
    vee(v);
    // The letter is an open path, and a brush would fill the triangle between its arms.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(120, 40, 10, 90), u(13), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(v.translated(0, u(2.5)));
    p.setPen(QPen(QColor(0xff, 0xf8, 0xf0), u(12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(v);
    return img;
}

// Names the format explicitly instead of leaving it to the file extension. Qt writes WebP through
// an image format plugin, so a Qt installation without it ends up in this error branch too.
bool save(const QImage& image, const QString& path) {
    if (!image.save(path, "WEBP", 90)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // Checked after the application object exists, because QGuiApplication removes the options it
    // knows, such as -platform, from argc. Exit code 2 means wrong usage, 1 a folder or picture
    // that could not be written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: artwork <images folder>\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    const QString moods = root + "/pobbi-expressions";
    // mkpath creates missing parents as well, so the folder given on the command line need not
    // exist, and it also succeeds when the path is already there.
    if (!QDir().mkpath(moods)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(moods));
        return 1;
    }
    const QColor warm(0xff, 0x9a, 0x5a), cream(0xff, 0xe6, 0xcc);
    const QColor grey(0xb9, 0xaf, 0xa8), greyBelly(0xea, 0xe4, 0xdf);
    const Mood all[] = {
        {"guest", warm, cream, Eyes::look, Mouth::small, false, false, false, true},
        {"free", warm, cream, Eyes::open, Mouth::smile, true, false, false, true},
        {"paid", QColor(0xff, 0x8a, 0x3d), cream, Eyes::stars, Mouth::grin, true, false, false,
         true},
        {"none", grey, greyBelly, Eyes::open, Mouth::flat, false, false, false, false},
        {"expired", QColor(0xe8, 0xa0, 0x70), cream, Eyes::sleepy, Mouth::wavy, false, false, true,
         false},
        {"exhausted", QColor(0xe0, 0x8c, 0x6c), cream, Eyes::sleepy, Mouth::open, false, true, true,
         false},
        {"disconnected", grey, greyBelly, Eyes::closed, Mouth::small, false, false, false, false},
        {"connecting", warm, cream, Eyes::wide, Mouth::open, false, false, false, true},
        {"connected", warm, cream, Eyes::happy, Mouth::grin, true, false, false, true},
        {"failed", QColor(0xe2, 0x7a, 0x66), cream, Eyes::sad, Mouth::frown, false, false, true,
         false},
    };
    bool ok = true;
    for (const Mood& m : all) {
        // save stands to the left of && so that it runs even after an earlier failure: one bad
        // file does not keep the others from being written, yet the exit code still reports it.
        ok = save(drawMood(m), moods + "/" + m.file + ".webp") && ok;
    }
    ok = save(drawMark(), root + "/velquin-mark-3d.webp") && ok;
    return ok ? 0 : 1;
}
