/*
 * Turns one glyph into polygon contours measured in em. glyphShape loads the glyph in font units,
 * emboldens it on request and has FT_Outline_Decompose feed a Flattener, which replaces curves by
 * chords. The points are then scaled, slanted and cleaned, and addDecorations appends the bars for
 * underline and strikeout. Flattening comes before scaling, so the permitted deviation is
 * converted to font units first.
 */
#include "scene/glyph_outline.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kx::scene {
namespace {

constexpr double kSlant = 0.2;           // the shear of a synthetic italic (about 11 degrees)
constexpr double kEmboldening = 1.0 / 32;  // the added stroke width of a synthetic bold, in em
constexpr int kMostChordsPerCurve = 256;

// FT_Outline_Decompose's callbacks collect flattened contours in font units.
struct Flattener {
    std::vector<Contour> contours;
    double tolerance = 1;  // font units
    // The callbacks pass a curve without its starting point, which is taken from here.
    OutlinePoint last;

    static OutlinePoint point(const FT_Vector* v) { return {static_cast<double>(v->x), static_cast<double>(v->y)}; }

    // Needs an open contour, which the move callback adds before its first call.
    void lineTo(OutlinePoint p) {
        contours.back().push_back(p);
        last = p;
    }

    // A Bézier curve's chord error is at most |second difference| * h² / 8 for a parameter step h.
    int chordsFor(double secondDifference) const {
        // Solving the error bound for h = 1 / n gives this count: a second difference of 800 with
        // tolerance 1 needs 10 chords. A straight curve gives 0, which the clamp raises to 1.
        const double chords = std::ceil(std::sqrt(secondDifference / (8 * tolerance)));
        return std::clamp(static_cast<int>(chords), 1, kMostChordsPerCurve);
    }

    void conicTo(OutlinePoint c, OutlinePoint p) {
        // This must be a copy, because lineTo moves last with every chord while the formula needs
        // the start of the curve throughout.
        const OutlinePoint a = last;
        const double dd = 2 * std::hypot(a.x - 2 * c.x + p.x, a.y - 2 * c.y + p.y);
        const int n = chordsFor(dd);
        for (int i = 1; i <= n; ++i) {
            // The final step has t = 1 and u = 0 exactly, so the curve ends on p itself and
            // cleaned can find repeated points by exact comparison.
            const double t = static_cast<double>(i) / n, u = 1 - t;
            lineTo({u * u * a.x + 2 * u * t * c.x + t * t * p.x, u * u * a.y + 2 * u * t * c.y + t * t * p.y});
        }
    }

    void cubicTo(OutlinePoint c1, OutlinePoint c2, OutlinePoint p) {
        const OutlinePoint a = last;
        // A cubic's second derivative changes linearly between its values at the two ends, so the
        // larger of them bounds the whole curve.
        const double dd = 6 * std::max(std::hypot(a.x - 2 * c1.x + c2.x, a.y - 2 * c1.y + c2.y),
                                       std::hypot(c1.x - 2 * c2.x + p.x, c1.y - 2 * c2.y + p.y));
        const int n = chordsFor(dd);
        for (int i = 1; i <= n; ++i) {
            const double t = static_cast<double>(i) / n, u = 1 - t;
            const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
            lineTo({b0 * a.x + b1 * c1.x + b2 * c2.x + b3 * p.x, b0 * a.y + b1 * c1.y + b2 * c2.y + b3 * p.y});
        }
    }
};

Flattener& self(void* user) { return *static_cast<Flattener*>(user); }

// The entries follow the order of FT_Outline_Funcs: move, line, conic, cubic, then a shift and a
// delta that leave the coordinates unchanged at 0. A callback returning 0 lets the decomposition
// go on.
const FT_Outline_Funcs kCallbacks = {
    [](const FT_Vector* to, void* user) {
        self(user).contours.emplace_back();
        self(user).lineTo(Flattener::point(to));
        return 0;
    },
    [](const FT_Vector* to, void* user) {
        self(user).lineTo(Flattener::point(to));
        return 0;
    },
    [](const FT_Vector* control, const FT_Vector* to, void* user) {
        self(user).conicTo(Flattener::point(control), Flattener::point(to));
        return 0;
    },
    [](const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user) {
        self(user).cubicTo(Flattener::point(control1), Flattener::point(control2), Flattener::point(to));
        return 0;
    },
    0,
    0,
};

// Drops repeated points, the closing repetition of the first point, and contours left with
// fewer than three points: the tessellator and the side walls need real edges.
Contour cleaned(const Contour& contour) {
    Contour result;
    for (const OutlinePoint& p : contour) {
        if (result.empty() || p.x != result.back().x || p.y != result.back().y) result.push_back(p);
    }
    while (result.size() > 1 && result.back().x == result.front().x && result.back().y == result.front().y)
        result.pop_back();
    // A, B, C, A has become three points and stays; A, B, A has become two and is dropped.
    if (result.size() < 3) result.clear();
    return result;
}

// A bar from x = 0 to `advance` between the heights `bottom` and `top`, wound like the glyph's
// outer contours so that the non-zero rule fills glyph and bar as one shape.
Contour bar(double advance, double bottom, double top, bool fillsRight) {
    // This order runs clockwise with y pointing up, which keeps the filled side on the right; the
    // other runs counter-clockwise.
    if (fillsRight) return {{0, bottom}, {0, top}, {advance, top}, {advance, bottom}};
    return {{0, bottom}, {advance, bottom}, {advance, top}, {0, top}};
}

// Reads advance and fillsRight from the shape, so both must be set before the call.
void addDecorations(FT_Face face, const OutlineStyle& style, GlyphShape& shape) {
    const double em = face->units_per_EM;
    if (style.underline && face->underline_thickness > 0) {
        // With 1000 units to the em, position -100 and thickness 50 give a bar from -0.125 to
        // -0.075.
        const double centre = face->underline_position / em, half = face->underline_thickness / em / 2;
        shape.contours.push_back(bar(shape.advance, centre - half, centre + half, shape.fillsRight));
    }
    if (style.strikeout) {
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        // FreeType marks a missing OS/2 table with version 0xFFFF; fixed fractions of the em then
        // serve instead.
        const bool known = os2 != nullptr && os2->version != 0xFFFF && os2->yStrikeoutSize > 0;
        const double bottom = known ? os2->yStrikeoutPosition / em : 0.25;
        const double thickness = known ? os2->yStrikeoutSize / em : 0.05;
        shape.contours.push_back(bar(shape.advance, bottom, bottom + thickness, shape.fillsRight));
    }
}

}  // namespace

GlyphShape glyphShape(const FontFace& font, std::uint32_t glyphIndex, const OutlineStyle& style) {
    FT_Face face = font.face();
    // Without scaling, outline and advance stay in font units, which is why both are divided by em
    // later.
    if (FT_Load_Glyph(face, glyphIndex, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
        throw std::runtime_error("cannot load glyph " + std::to_string(glyphIndex) + " of " + font.path());
    const double em = face->units_per_EM;
    FT_Outline& outline = face->glyph->outline;
    if (style.embolden) FT_Outline_Embolden(&outline, static_cast<FT_Pos>(std::lround(em * kEmboldening)));

    GlyphShape shape;
    // Whatever is not PostScript orientation counts as filling right, so a glyph without contours,
    // such as a space, still gets a definite winding for its bars.
    shape.fillsRight = FT_Outline_Get_Orientation(&outline) != FT_ORIENTATION_POSTSCRIPT;
    shape.advance = static_cast<double>(face->glyph->advance.x) / em;
    // FT_Outline_Embolden changes the outline only, so the advance has to grow separately.
    if (style.embolden) shape.advance += kEmboldening;
    Flattener flattener;
    flattener.tolerance = std::max(style.deviation, kSmallestDeviation) * em;
    // A glyph in another format yields no contours but keeps its advance and decorations.
    if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) FT_Outline_Decompose(&outline, &kCallbacks, &flattener);

    for (Contour& contour : flattener.contours) {
        for (OutlinePoint& p : contour) {
            p = {p.x / em, p.y / em};
            // The shear leaves the baseline in place: a point at height 0.5 moves right by 0.1.
            if (style.slant) p.x += kSlant * p.y;
        }
        Contour kept = cleaned(contour);
        if (!kept.empty()) shape.contours.push_back(std::move(kept));
    }
    // Added after the loop, so the bars are not slanted.
    addDecorations(face, style, shape);
    return shape;
}

}  // namespace kx::scene
