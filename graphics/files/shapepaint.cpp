// A shape file painted on its canvas: the view box fitted to the drawing area, the second pass
// over the index, and the settings a paint follows (selection box and area, record colours,
// the records extracted).
#include "graphics/files/shapefile.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "graphics/canvas/colors.h"
#include "graphics/canvas/numeric.h"

namespace gfx {

bool SHAPEFILE::RUNSHAPEARRAY() {
    if (hShapeFile < 0) return false;
    for (uint32_t k = 1; k <= nShapeCount; ++k) {
        ShapeIndexEntry& e = pShapeIndex[k - 1];
        if (e.type == kShapeNull) continue;
        bool draw = true;
        if (lSelectTest) draw = TESTSELECTION(e.xmin, e.ymin, e.xmax, e.ymax);
        if (draw && lExtract) draw = TESTEXTRACTION(k);
        if (!draw) continue;
        uint32_t colour = 0;
        if (lColorRecords) {
            if (e.colour == 0xFFFFFFFFu) e.colour = GETSHAPECOLOR(k);
            colour = e.colour;
        }
        std::string data;
        const ContentRead read = recordData(e, data);
        if (read == ContentRead::CutShort) return false;
        if (read != ContentRead::Ok) continue;
        if (lColorRecords) {
            if (e.type == kShapePoint || e.type == kShapeMultiPoint || e.type == kShapePolyline) oGraphics->_NLINECOLOR = colour;
            else oGraphics->_NFILLCOLOR = colour;
        }
        drawRecord(e.type, data);
    }
    return true;
}

bool SHAPEFILE::PAINTSHAPEFIGURES() {
    GRAPHICS* g = oGraphics;
    if (!g) return false;
    const BusyPointer busy(g->_ODEVICE);
    const double fx = g->_FFACTORX, fy = g->_FFACTORY;
    const int32_t ox = g->_NOFFSETX, oy = g->_NOFFSETY, rx = g->_NORIGINX, ry = g->_NORIGINY;
    const uint32_t fill = g->_NFILLCOLOR, line = g->_NLINECOLOR;
    if (!lSelectArea) {
        fAreaX = 0;
        fAreaY = 0;
        fAreaWidth = float(g->GETDEVICEWIDTH());
        fAreaHeight = float(g->GETDEVICEHEIGHT());
    }
    // A degenerate selection box would divide by zero: nothing can be fitted, so nothing is drawn.
    const double vw = r8ViewXMax - r8ViewXMin, vh = r8ViewYMax - r8ViewYMin;
    if (vw == 0.0 || vh == 0.0 || !std::isfinite(vw) || !std::isfinite(vh)) return false;
    g->_FFACTORX = (double(fAreaWidth) - 1) / vw;
    g->_FFACTORY = (double(fAreaHeight) - 1) / vh;
    g->SETWORLDORIGIN(fAreaX, fAreaY);
    const bool clipped = lSelectArea && lSelectBox;
    const GRAPHICS::SavedClip keptClip = g->savedClip();
    if (clipped) g->SETCLIPREGION(g->_NOFFSETX, g->_NOFFSETY, fAreaWidth, fAreaHeight, 0.0);
    // A view box far from the origin (projected coordinates in the millions) at a high zoom
    // moves the offsets beyond 32 bits: the paint maps its points by the offsets in 64 bits,
    // and the canvas's fields hold them as far as 32 bits reach, instead of wrapping.
    paintOffsetX_ = int64_t(g->_NOFFSETX) - wholeWide(r8ViewXMin * g->_FFACTORX);
    paintOffsetY_ = int64_t(g->_NOFFSETY) - wholeWide(r8ViewYMin * g->_FFACTORY);
    g->_NOFFSETX = saturate32(paintOffsetX_);
    g->_NOFFSETY = saturate32(paintOffsetY_);
    painting_ = true;
    const bool result = nShapeCount == 0 ? RUNSHAPEFIRST(true) : RUNSHAPEARRAY();
    painting_ = false;
    if (clipped) g->restoreClip(keptClip);
    g->_FFACTORX = fx;
    g->_FFACTORY = fy;
    g->_NOFFSETX = ox;
    g->_NOFFSETY = oy;
    g->_NORIGINX = rx;
    g->_NORIGINY = ry;
    g->_NFILLCOLOR = fill;
    g->_NLINECOLOR = line;
    return result;
}

SHAPEFILE& SHAPEFILE::SETSHAPESELECTBOX(double x1, double y1, double x2, double y2) {
    r8ViewXMin = x1, r8ViewYMin = y1, r8ViewXMax = x2, r8ViewYMax = y2;
    lSelectBox = true;
    if (r8FileXMax > x2 || r8FileXMin < x1 || r8FileYMax > y2 || r8FileYMin < y1) lSelectTest = true;
    return *this;
}
SHAPEFILE& SHAPEFILE::SETSHAPEUNSELECTBOX() {
    r8ViewXMin = r8FileXMin, r8ViewYMin = r8FileYMin, r8ViewXMax = r8FileXMax, r8ViewYMax = r8FileYMax;
    lSelectBox = false;
    lSelectTest = false;
    return *this;
}
SHAPEFILE& SHAPEFILE::SETSHAPESELECTAREA(double x, double y, double w, double h) {
    fAreaX = float(x), fAreaY = float(y), fAreaWidth = float(w), fAreaHeight = float(h);
    lSelectArea = true;
    return *this;
}
SHAPEFILE& SHAPEFILE::SETSHAPEUNSELECTAREA() {
    lSelectArea = false;
    return *this;
}
SHAPEFILE& SHAPEFILE::SETSHAPECOLORRANDOM() {
    wShapeColorMode = 2, lColorRecords = true, wShapeFill = 1;
    return *this;
}
SHAPEFILE& SHAPEFILE::SETSHAPECOLORNORMAL() {
    wShapeColorMode = 0, lColorRecords = false, wShapeFill = 1;
    for (auto& e : pShapeIndex) e.colour = 0xFFFFFFFFu;
    return *this;
}
SHAPEFILE& SHAPEFILE::SETSHAPECOLORTRANS() {
    wShapeColorMode = 0, lColorRecords = false, wShapeFill = 0;
    return *this;
}
SHAPEFILE& SHAPEFILE::SETSHAPECOLORARRAY(const std::vector<uint32_t>& colours) {
    aShapeColors = colours;
    wShapeColorMode = 1, lColorRecords = true, wShapeFill = 1;
    return *this;
}
SHAPEFILE& SHAPEFILE::SETSHAPEEXTRACTREC(const std::vector<double>& positions, bool exclude) {
    aExtractRecs = positions;
    lExtract = true;
    lExtractExclude = exclude;
    return *this;
}
SHAPEFILE& SHAPEFILE::SETSHAPEUNEXTRACTREC() {
    aExtractRecs.clear();
    lExtract = false;
    lExtractExclude = false;
    return *this;
}
bool SHAPEFILE::TESTSELECTION(double xmin, double ymin, double xmax, double ymax) const {
    return !(xmax < r8ViewXMin || xmin > r8ViewXMax || ymax < r8ViewYMin || ymin > r8ViewYMax);
}
bool SHAPEFILE::TESTEXTRACTION(double position) const {
    const bool listed = std::find(aExtractRecs.begin(), aExtractRecs.end(), position) != aExtractRecs.end();
    return lExtractExclude ? !listed : listed;
}

uint32_t SHAPEFILE::GETSHAPECOLOR(uint32_t position) {
    if (wShapeColorMode == 1) return position >= 1 && position <= aShapeColors.size() ? aShapeColors[position - 1] : 0;
    if (wShapeColorMode == 2) {
        // Taken once per process, as the colour table's size at the first random colour.
        static const double rows = double(ColorTable.size());
        static std::mt19937 generator(0);
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        const double n = GINTEG(uniform(generator) * rows - 1) + 1;
        return oGraphics ? oGraphics->CHANGENUM2RGB(n) : 0;
    }
    return 0;
}

}  // namespace gfx
