// The open shape files of one canvas by name, and the canvas methods that reach a file
// through them.
#include "graphics/files/shapefile.h"

#include <cctype>
#include <memory>
#include <string>

namespace gfx {

namespace {

std::string upper(std::string s) {
    // The cast to an unsigned byte keeps std::toupper defined for chars above 127.
    for (char& c : s) c = char(std::toupper(uint8_t(c)));
    return s;
}

std::string trimmed(const std::string& s) {
    // Only spaces are stripped. A string of spaces alone, or an empty string, gives an empty
    // string.
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

}  // namespace

// ---- registry ----------------------------------------------------------------------------------------

void SHAPEHANDLE::DESTROY() {
    // Each file is destroyed before the vectors are cleared. The four vectors are parallel, so
    // entry i of each describes the same file, and every change in this file keeps them in step.
    for (auto& f : aShapeFile) f->DESTROY();
    aShapeFile.clear();
    aShapeName.clear();
    aShapeGiven.clear();
    aShapeByPath.clear();
    oGraphics = nullptr;
}

size_t SHAPEHANDLE::indexOf(const std::string& name) const {
    const std::string key = upper(name);
    for (size_t i = 0; i < aShapeName.size(); ++i) {
        // A path entry matches only its exact string. A named entry holds its name in upper case
        // and matches when it begins with the upper-cased query: a stored ROADS is found by roads,
        // Road or r. An empty query matches the first named entry. The first match in registration
        // order wins.
        const bool found = aShapeByPath[i] ? aShapeName[i] == name : aShapeName[i].compare(0, key.size(), key) == 0;
        if (found) return i;
    }
    // Returning the size means no match.
    return aShapeName.size();
}

SHAPEFILE* SHAPEHANDLE::find(const std::string& name) const {
    const size_t i = indexOf(name);
    return i < aShapeFile.size() ? aShapeFile[i].get() : nullptr;
}

SHAPEFILE* SHAPEHANDLE::add(const std::string& given, const std::string& file, bool byPath) {
    // Path entries keep their case. Names are stored upper-cased, which the prefix test in indexOf
    // relies on.
    const std::string key = byPath ? given : upper(given);
    auto shape = std::make_unique<SHAPEFILE>(key, this, oGraphics, trimmed(file));
    // The header must read. If it does not, the file is destroyed and nothing is registered, and
    // the unique_ptr frees the object on return.
    if (!shape->READFILEHEADER()) {
        shape->DESTROY();
        return nullptr;
    }
    aShapeName.push_back(key);
    aShapeGiven.push_back(given);
    aShapeByPath.push_back(byPath);
    aShapeFile.push_back(std::move(shape));
    return aShapeFile.back().get();
}

SHAPEHANDLE& SHAPEHANDLE::SETSHAPEFILEOBJECT(const std::string& name, const std::string& file) {
    // An existing match keeps its file, including a longer name that the query only begins. A
    // failed open is silent.
    if (!find(name)) add(name, file, false);
    return *this;
}

SHAPEFILE* SHAPEHANDLE::openPath(const std::string& path) {
    // The path's own entry, or one a client registered under a name that is this very string
    // (with the area, extraction and box he set by it); a name of another case, or one the
    // path only begins, names another file.
    for (size_t i = 0; i < aShapeGiven.size(); ++i)
        if (aShapeGiven[i] == path) return aShapeFile[i].get();
    // The path is registered by path, serving as both the given name and the file.
    return add(path, path, true);
}

SHAPEHANDLE& SHAPEHANDLE::SETSHAPEFILECLOSE(const std::string& name) {
    const size_t i = indexOf(name);
    if (i >= aShapeFile.size()) return *this;
    // The file is moved out so its entry leaves all four vectors before DESTROY runs. The object
    // is freed when shape goes out of scope.
    auto shape = std::move(aShapeFile[i]);
    aShapeName.erase(aShapeName.begin() + long(i));
    aShapeGiven.erase(aShapeGiven.begin() + long(i));
    aShapeByPath.erase(aShapeByPath.begin() + long(i));
    aShapeFile.erase(aShapeFile.begin() + long(i));
    shape->DESTROY();
    return *this;
}

// ---- canvas methods --------------------------------------------------------------------------------

namespace {
// The registry is created on first use only when create is true. With false, a canvas that never
// had a registry gets null and still has none afterwards.
SHAPEHANDLE* registry(GRAPHICS& g, bool create) {
    if (!g.oShapeHandle) {
        if (!create) return nullptr;
        g.oShapeHandle = std::make_unique<SHAPEHANDLE>(&g);
    }
    return static_cast<SHAPEHANDLE*>(g.oShapeHandle.get());
}
SHAPEFILE* fileOf(GRAPHICS& g, const std::string& name, bool create) {
    SHAPEHANDLE* r = registry(g, create);
    return r ? r->find(name) : nullptr;
}
}  // namespace

GRAPHICS& SETSHAPEFILEOBJECT(GRAPHICS& g, const std::string& name, const std::string& file) {
    // Registering always creates the registry.
    registry(g, true)->SETSHAPEFILEOBJECT(name, file);
    return g;
}
GRAPHICS& SETSHAPEFILECLOSE(GRAPHICS& g, const std::string& name) {
    if (SHAPEHANDLE* r = registry(g, false)) r->SETSHAPEFILECLOSE(name);
    return g;
}
GRAPHICS& PAINTSHAPECANVAS(GRAPHICS& g, const std::string& file, bool random) {
    // An entry whose given name is this path is reused; otherwise the file is opened and kept in
    // the registry. A file whose header fails to read paints nothing.
    SHAPEFILE* f = registry(g, true)->openPath(file);
    if (!f) return g;
    // The colour mode is set before every paint, so repeated calls on the same entry can switch
    // between random and transparent colours.
    if (random) f->SETSHAPECOLORRANDOM();
    else f->SETSHAPECOLORTRANS();
    f->PAINTSHAPEFIGURES();
    return g;
}
GRAPHICS& PAINTSHAPEFIGURES(GRAPHICS& g, const std::string& name) {
    // Calls that only paint, undo or extract pass false and do nothing on a canvas without a
    // registry. Setters and queries pass true.
    if (SHAPEFILE* f = fileOf(g, name, false)) f->PAINTSHAPEFIGURES();
    return g;
}
GRAPHICS& SETSHAPESELECTBOX(GRAPHICS& g, const std::string& name, double x1, double y1, double x2, double y2) {
    if (SHAPEFILE* f = fileOf(g, name, true)) f->SETSHAPESELECTBOX(x1, y1, x2, y2);
    return g;
}
GRAPHICS& SETSHAPEUNSELECTBOX(GRAPHICS& g, const std::string& name) {
    if (SHAPEFILE* f = fileOf(g, name, false)) f->SETSHAPEUNSELECTBOX();
    return g;
}
GRAPHICS& SETSHAPESELECTAREA(GRAPHICS& g, const std::string& name, double x, double y, double w, double h) {
    if (SHAPEFILE* f = fileOf(g, name, true)) f->SETSHAPESELECTAREA(x, y, w, h);
    return g;
}
GRAPHICS& SETSHAPEUNSELECTAREA(GRAPHICS& g, const std::string& name) {
    if (SHAPEFILE* f = fileOf(g, name, false)) f->SETSHAPEUNSELECTAREA();
    return g;
}
GRAPHICS& SETSHAPECOLORNORMAL(GRAPHICS& g, const std::string& name) {
    if (SHAPEFILE* f = fileOf(g, name, true)) f->SETSHAPECOLORNORMAL();
    return g;
}
GRAPHICS& SETSHAPECOLORRANDOM(GRAPHICS& g, const std::string& name) {
    if (SHAPEFILE* f = fileOf(g, name, true)) f->SETSHAPECOLORRANDOM();
    return g;
}
GRAPHICS& SETSHAPECOLORTRANS(GRAPHICS& g, const std::string& name) {
    if (SHAPEFILE* f = fileOf(g, name, true)) f->SETSHAPECOLORTRANS();
    return g;
}
GRAPHICS& SETSHAPECOLORARRAY(GRAPHICS& g, const std::string& name, const std::vector<uint32_t>& colours) {
    if (SHAPEFILE* f = fileOf(g, name, true)) f->SETSHAPECOLORARRAY(colours);
    return g;
}
GRAPHICS& SETSHAPEEXTRACTREC(GRAPHICS& g, const std::string& name, const std::vector<double>& recs, bool exclude) {
    if (SHAPEFILE* f = fileOf(g, name, false)) f->SETSHAPEEXTRACTREC(recs, exclude);
    return g;
}
GRAPHICS& SETSHAPEUNEXTRACTREC(GRAPHICS& g, const std::string& name) {
    if (SHAPEFILE* f = fileOf(g, name, false)) f->SETSHAPEUNEXTRACTREC();
    return g;
}
GRAPHICS& GETSHAPEFIGBOXREC(GRAPHICS& g, const std::string& name, double rec, double& id, double& type, ShapeBox& box) {
    // When no file matches, only type becomes -1; id and box keep whatever the caller passed in.
    if (SHAPEFILE* f = fileOf(g, name, true)) f->GETSHAPEFIGBOXREC(rec, id, type, box);
    else type = -1;
    return g;
}
GRAPHICS& GETSHAPEFIGBOXID(GRAPHICS& g, const std::string& name, double id, double& rec, double& type, ShapeBox& box) {
    if (SHAPEFILE* f = fileOf(g, name, true)) f->GETSHAPEFIGBOXID(id, rec, type, box);
    else type = -1;
    return g;
}
GRAPHICS& GETSHAPEFIGCOORDREC(GRAPHICS& g, const std::string& name, double rec, double& id, double& type, ShapeCoords& c) {
    if (SHAPEFILE* f = fileOf(g, name, true)) f->GETSHAPEFIGCOORDREC(rec, id, type, c);
    else type = -1;
    return g;
}
GRAPHICS& GETSHAPEFIGCOORDID(GRAPHICS& g, const std::string& name, double id, double& rec, double& type, ShapeCoords& c) {
    if (SHAPEFILE* f = fileOf(g, name, true)) f->GETSHAPEFIGCOORDID(id, rec, type, c);
    else type = -1;
    return g;
}
GRAPHICS& GETSHAPEFILEBOX(GRAPHICS& g, const std::string& name, double& count, ShapeBox& box) {
    // Without a file, only count is set, to 0; the box is left untouched.
    if (SHAPEFILE* f = fileOf(g, name, true)) f->GETSHAPEFILEBOX(count, box);
    else count = 0;
    return g;
}

}  // namespace gfx
