/*
 * Builds three drawing devices that are not windows on the gdi layer: a printer page, an
 * off-screen bitmap and an enhanced metafile. Each constructor makes a device context, flips its y
 * axis with mapYUp, and then creates a GRAPHICS canvas sized to the device, which DRAW and
 * PAINTNEW work through. PAINTNEW refreshes the canvas's device parameters, clips to the canvas
 * and calls PAINT, and skips canvases 10 pixels or less in either direction. DESTROY releases the
 * canvas and the contexts, nulling each handle so a second call, such as from the destructor, does
 * nothing.
 */
#include "graphics/windows/devices.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "graphics/canvas/numeric.h"
#include "graphics/files/pictures.h"

namespace gfx {

namespace {

// One logical unit per pixel, origin at the bottom-left, y upwards.
void mapYUp(gdi::HDC dc, int width, int height) {
    gdi::SetMapMode(dc, gdi::MM_ANISOTROPIC);
    gdi::SetViewportExtEx(dc, width, height, nullptr);
    // The negative window height flips y. With the viewport origin at row height-1, logical y
    // lands on row height-1-y: for height 100, y 0 is row 99 and y 99 is row 0.
    gdi::SetWindowExtEx(dc, width, -height, nullptr);
    gdi::SetViewportOrgEx(dc, 0, height - 1, nullptr);
}

// A new bitmap of width x height holding the w x h picture `source`, stretched with
// COLORONCOLOR when the sizes differ; null when no bitmap of that size can be made.
gdi::HBITMAP copyBitmap(gdi::HDC screen, gdi::HBITMAP source, int w, int h, int width, int height) {
    // The target is made before any context, so a size the system refuses returns null without
    // creating anything else.
    gdi::HBITMAP target = gdi::CreateCompatibleBitmap(screen, width, height);
    if (!target) return nullptr;
    gdi::HDC from = gdi::CreateCompatibleDC(screen);
    gdi::HDC to = gdi::CreateCompatibleDC(screen);
    gdi::HGDIOBJ fromOld = gdi::SelectObject(from, source);
    gdi::HGDIOBJ toOld = gdi::SelectObject(to, target);
    if (w == width && h == height) {
        gdi::BitBlt(to, 0, 0, w, h, from, 0, 0, gdi::SRCCOPY);
    } else {
        // COLORONCOLOR drops the pixels a shrink removes instead of blending them.
        const int mode = gdi::SetStretchBltMode(to, gdi::COLORONCOLOR);
        gdi::StretchBlt(to, 0, 0, width, height, from, 0, 0, w, h, gdi::SRCCOPY);
        gdi::SetStretchBltMode(to, mode);
    }
    // The old objects go back before the contexts are deleted, so no bitmap is left selected into
    // a deleted context. The caller owns target, and source is left as it was.
    gdi::SelectObject(from, fromOld);
    gdi::SelectObject(to, toOld);
    gdi::DeleteDC(from);
    gdi::DeleteDC(to);
    return target;
}

}  // namespace

PageArea pageAreaOf(int W, int H, Percent x, Percent y, Percent width, Percent height) {
    // part is the pixel share of a direction: 25 percent of 2000 gives 500.
    auto part = [](int total, double percent) { return whole(total * percent / 100.0); };
    PageArea a;
    int32_t px = -1, py = -1, pw = -1, ph = -1;
    // A negative x with a positive y takes y's share of H, so both offsets are the same pixel
    // count, and a negative y copies px. Example: W 2000, H 1000, x -1 and y 10 give px = py =
    // 100.
    if (x) px = *x >= 0 ? part(W, *x) : (y && *y > 0 ? part(H, *y) : -1);
    if (y) py = *y >= 0 ? part(H, *y) : px;
    // Sizes follow the same rule. Example: on that canvas, width -1 with height 50 gives an area
    // of 500 x 500.
    if (width) pw = *width >= 0 ? part(W, *width) : (height && *height > 0 ? part(H, *height) : -1);
    if (height) ph = *height >= 0 ? part(H, *height) : pw;
    // A missing or negative offset becomes 0. A size below one pixel, zero included, takes the
    // whole canvas in that direction.
    a.x = std::max(px, 0);
    a.y = std::max(py, 0);
    a.width = pw < 1 ? W : pw;
    a.height = ph < 1 ? H : ph;
    return a;
}

// ---- GPRINTER ------------------------------------------------------------------------------------

namespace {

// The system's default printer, or null where it has none. A QPrinter set up where no print
// queue is known prints into a PDF file instead: no such printer is taken.
std::unique_ptr<QPrinter> systemDefaultPrinter() {
    const QPrinterInfo queue = QPrinterInfo::defaultPrinter();
    if (queue.isNull()) return nullptr;
    auto printer = std::make_unique<QPrinter>(queue, QPrinter::HighResolution);
    if (!printer->isValid() || printer->outputFormat() != QPrinter::NativeFormat) return nullptr;
    return printer;
}

}  // namespace

GPRINTER::GPRINTER(QPagedPaintDevice* printer, Percent x, Percent y, Percent width, Percent height)
    : printer_(printer) {
    // A null printer asks for the default. Where there is none, printer_ and dc_ stay null and the
    // canvas size reads 0 x 0.
    if (!printer_) {
        defaultPrinter_ = systemDefaultPrinter();
        printer_ = defaultPrinter_.get();
    }
    if (printer_) {
        dc_ = gdi::CreatePaintDeviceDC(printer_);
        if (dc_) {
            const DIMENSION size = canvasAreaSize();
            // mapYUp needs the device's pixel size, which canvasAreaSize reads from the new
            // context.
            mapYUp(dc_, size.WIDTH(), size.HEIGHT());
        }
    }
    const DIMENSION size = canvasAreaSize();
    // With no context, W and H are 0, so every size falls back to the whole 0-pixel canvas and the
    // area is 0 x 0.
    const PageArea area = pageAreaOf(size.WIDTH(), size.HEIGHT(), x, y, width, height);
    nPageX = area.x;
    nPageY = area.y;
    nPageWidth = area.width;
    nPageHeight = area.height;
    _NDEVICETYP = kPrinterDevice;
    // The canvas is created even for the unavailable printer and covers the page area inside the
    // printer canvas.
    oGraphics = std::make_unique<GRAPHICS>(this, nPageX, nPageY, nPageWidth, nPageHeight);
}

GPRINTER::~GPRINTER() { DESTROY(); }

DIMENSION GPRINTER::canvasAreaSize() const {
    if (!dc_) return DIMENSION(0, 0);
    return DIMENSION(gdi::GetDeviceCaps(dc_, gdi::HORZRES), gdi::GetDeviceCaps(dc_, gdi::VERTRES));
}

void GPRINTER::DRAW(OBJECTSHAPE& object) {
    // Only the printer lends its context to the object, and it takes the context back afterwards,
    // so the object keeps no handle to a context that DESTROY deletes.
    object.setHandle(dc_);
    object.DRAW();
    object.setHandle(nullptr);
}

void GPRINTER::PAINTNEW() {
    if (!oGraphics) return;
    oGraphics->INTERNSETDEVPAR();
    const int w = oGraphics->_ODIM.WIDTH(), h = oGraphics->_ODIM.HEIGHT();
    if (w <= 10 || h <= 10) return;
    // The printer clips from the canvas origin, while the bitmap and metafile clip from 0,0.
    oGraphics->SETCLIPREGION(oGraphics->_OORIGIN.X(), oGraphics->_OORIGIN.Y(), w, h, 0.0);
    PAINT();
}

// Returns false when there is no context.
bool GPRINTER::FLUSH() { return dc_ && gdi::FlushDC(dc_); }

void GPRINTER::DESTROY() {
    // The canvas goes first, then the context.
    if (oGraphics) {
        oGraphics->DESTROY();
        oGraphics.reset();
    }
    if (dc_) {
        // Deleting a paint-device context puts its page onto the device.
        gdi::DeleteDC(dc_);
        dc_ = nullptr;
    }
    // The default printer's job ends with it and goes to the queue.
    if (defaultPrinter_) {
        // A printer the caller passed in is left alone; only the default printer is dropped.
        printer_ = nullptr;
        defaultPrinter_.reset();
    }
}

// ---- GMEMORY -------------------------------------------------------------------------------------

GMEMORY::GMEMORY(const std::string& source, int width, int height, bool paint) : lPaint_(paint) {
    gdi::HBITMAP bitmap = nullptr;
    std::error_code ec;
    // The error_code overload of is_regular_file does not throw. A path that does not name a
    // regular file is taken as a resource name.
    if (!source.empty() && std::filesystem::is_regular_file(source, ec)) {
        // The drawing objects' loader chain, so a picture is the same size on both.
        int32_t w = 0, h = 0;
        gdi::HDC screen = gdi::GetDC(nullptr);
        // The loader fills w and h, but init reads the size from the bitmap itself.
        bitmap = loadPictureChain(source, w, h, screen);
        gdi::ReleaseDC(nullptr, screen);
    } else {
        bitmap = loadBitmapResource(source);
    }
    init(bitmap, false, width, height);
}

GMEMORY::GMEMORY(const RESOURCEID& resource, int width, int height, bool paint) : lPaint_(paint) {
    init(loadBitmapResource(resource.name), false, width, height);
}

GMEMORY::GMEMORY(gdi::HBITMAP borrowed, int width, int height, bool paint) : lPaint_(paint) {
    // The borrowed flag makes init copy this bitmap and never delete it.
    init(borrowed, true, width, height);
}

GMEMORY::GMEMORY(int number, int width, int height, bool paint) : lPaint_(paint) {
    gdi::HBITMAP bitmap = nullptr;
    // Only the number 2 makes a bitmap. Any other number gives a device with no picture and 0 x 0
    // pixels.
    if (number == 2) {
        if (width <= 0) width = 500;
        if (height <= 0) height = 500;
        nPixelWidth = width;
        nPixelHeight = height;
        gdi::HDC screen = gdi::GetDC(nullptr);
        bitmap = gdi::CreateCompatibleBitmap(screen, width, height);
        gdi::ReleaseDC(nullptr, screen);
        // A failed bitmap zeroes the size, and init then returns at once on the null bitmap.
        if (!bitmap) nPixelWidth = nPixelHeight = 0;
    }
    init(bitmap, false, width, height);
}

void GMEMORY::init(gdi::HBITMAP bitmap, bool borrowed, int width, int height) {
    // Negative sizes count as 0, which keeps the picture's own size.
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (!bitmap) return;
    gdi::BITMAP info{};
    // The object must describe a bitmap with positive sides. An owned bitmap is deleted when it
    // does not.
    if (gdi::GetObjectA(bitmap, sizeof info, &info) == 0 || info.bmWidth <= 0 || info.bmHeight <= 0) {
        // An object that gives no bitmap: no picture.
        if (!borrowed) gdi::DeleteObject(bitmap);
        nPixelWidth = nPixelHeight = 0;
        return;
    }
    if (width == 0) width = info.bmWidth;
    if (height == 0) height = info.bmHeight;

    gdi::HDC screen = gdi::GetDC(nullptr);
    gdi::HBITMAP picture = bitmap;
    if (borrowed || width != info.bmWidth || height != info.bmHeight) {
        // A borrowed picture is copied, so the caller's bitmap is neither changed nor deleted;
        // a picture of another size is stretched once.
        picture = copyBitmap(screen, bitmap, info.bmWidth, info.bmHeight, width, height);
        // An owned original is no longer needed once it has been copied, and it is deleted even
        // when the copy failed.
        if (!borrowed) gdi::DeleteObject(bitmap);
    }
    if (!picture) {
        // No bitmap of the wanted size can be made (beyond the bitmap limit): the device has
        // no picture, as for a file that no loader reads.
        gdi::ReleaseDC(nullptr, screen);
        nPixelWidth = nPixelHeight = 0;
        return;
    }
    nPixelWidth = width;
    nPixelHeight = height;
    _PBITMAPDC = gdi::CreateCompatibleDC(screen);
    // hOldBitmap keeps the bitmap the new context held, so DESTROY can select it back and free the
    // picture.
    hOldBitmap = static_cast<gdi::HBITMAP>(gdi::SelectObject(_PBITMAPDC, picture));
    gdi::ReleaseDC(nullptr, screen);
    mapYUp(_PBITMAPDC, nPixelWidth, nPixelHeight);
    _NDEVICETYP = kMemoryDevice;
    // The canvas exists only when there is a picture, so PAINTNEW and GETMEMORYFILE stop early
    // without one.
    oGraphics = std::make_unique<GRAPHICS>(this, nPixelWidth, nPixelHeight);
}

GMEMORY::~GMEMORY() { DESTROY(); }

void GMEMORY::DRAW(OBJECTSHAPE& object) { object.DRAW(); }

void GMEMORY::PAINTNEW() {
    if (!oGraphics) return;
    oGraphics->INTERNSETDEVPAR();
    const int w = oGraphics->_ODIM.WIDTH(), h = oGraphics->_ODIM.HEIGHT();
    if (w <= 10 || h <= 10) return;
    oGraphics->SETCLIPREGION(0, 0, w, h, 0.0);
    PAINT();
}

gdi::HBITMAP GMEMORY::copyPicture() const {
    // The copy is built from the context's current image, so it includes everything drawn so far.
    const QImage* picture = _PBITMAPDC ? gdi::GetDCImage(_PBITMAPDC) : nullptr;
    return picture ? gdi::CreateBitmapFromImage(*picture) : nullptr;
}

gdi::HBITMAP GMEMORY::GETMEMORYHANDLE() {
    // The copy is made once, and later calls return the same handle even after more drawing.
    // DESTROY deletes it.
    if (_PBITMAPDC && !hHandleCopy) hHandleCopy = copyPicture();
    return hHandleCopy;
}

gdi::HBITMAP GMEMORY::GETMEMORYOBJECT() {
    // This copy is cached like the handle copy, but DESTROY never deletes it.
    if (_PBITMAPDC && !hObjectCopy) hObjectCopy = copyPicture();
    return hObjectCopy;
}

bool GMEMORY::GETMEMORYFILE(const std::string& fileName) {
    if (!_PBITMAPDC || !oGraphics) return false;
    // The canvas export writes it, so every BMP of the library comes from one writer.
    OBJECTBMPFILE writer(oGraphics.get(), 0, 0, 0, 0, fileName);
    DRAW(writer);
    writer.DESTROY();
    return writer.ok;
}

void GMEMORY::DESTROY() {
    if (oGraphics) {
        oGraphics->DESTROY();
        oGraphics.reset();
    }
    if (_PBITMAPDC) {
        // Selecting the old bitmap back hands out the picture, which is deleted only after its
        // context, so it is never deleted while still selected.
        gdi::HGDIOBJ picture = gdi::SelectObject(_PBITMAPDC, hOldBitmap);
        gdi::DeleteDC(_PBITMAPDC);
        gdi::DeleteObject(picture);
        _PBITMAPDC = nullptr;
        hOldBitmap = nullptr;
    }
    if (hHandleCopy) {
        gdi::DeleteObject(hHandleCopy);
        hHandleCopy = nullptr;
    }
}

// ---- GENHMETAFILE --------------------------------------------------------------------------------

GENHMETAFILE::GENHMETAFILE(const std::string& file, double widthMM, double heightMM, const std::string& description,
                           bool paint)
    : lPaint_(paint) {
    // An empty name gives a fixed file name in the working directory.
    cFile_ = file.empty() ? (QDir::currentPath() + QStringLiteral("/quillmark.emf")).toStdString() : file;
    // Only the first ';' splits. "Maps;Roads;East" appends " / Maps" to the fixed application name
    // and keeps "Roads;East" as the title. Without a ';', the whole string is the title.
    const auto semi = description.find(';');
    std::string application = "Quillmark", title = description;
    if (semi != std::string::npos) {
        application = "Quillmark / " + description.substr(0, semi);
        title = description.substr(semi + 1);
    }
    // Each '\0' is appended as a real NUL byte, so c_str() carries both strings and the closing
    // pair of NULs.
    cDescription_ = application + '\0' + title + '\0' + '\0';

    gdi::HDC screen = gdi::GetDC(nullptr);
    const bool framed = widthMM > 0 && heightMM > 0;
    if (framed) {
        // Millimetre sizes below 1 become 1, so the pixels-per-millimetre division never divides
        // by zero.
        const double horzSize = std::max(1, gdi::GetDeviceCaps(screen, gdi::HORZSIZE));
        const double vertSize = std::max(1, gdi::GetDeviceCaps(screen, gdi::VERTSIZE));
        // Example: a screen of 1920 pixels over 480 mm has 4 pixels per mm, so a 50 mm width gives
        // 200 pixels and a frame width of 5000 hundredths of a millimetre.
        nPixelWidth = whole(gdi::GetDeviceCaps(screen, gdi::HORZRES) / horzSize * widthMM);
        nPixelHeight = whole(gdi::GetDeviceCaps(screen, gdi::VERTRES) / vertSize * heightMM);
        frame_ = gdi::RECT{0, 0, whole(widthMM * 100), whole(heightMM * 100)};
    } else {
        nPixelWidth = 500;
        nPixelHeight = 500;
    }
    // Each direction is at least one pixel, so a tiny frame still gets a bitmap.
    nPixelWidth = std::max(nPixelWidth, 1);
    nPixelHeight = std::max(nPixelHeight, 1);
    hRefBitmap = gdi::CreateCompatibleBitmap(screen, nPixelWidth, nPixelHeight);
    hRefDC = gdi::CreateCompatibleDC(screen);
    hOldRefBitmap = static_cast<gdi::HBITMAP>(gdi::SelectObject(hRefDC, hRefBitmap));
    const gdi::RECT* frame = framed ? &frame_ : nullptr;
    _PMETAFILEDC = gdi::CreateEnhMetaFileA(hRefDC, cFile_.c_str(), frame, cDescription_.c_str());
    // If the reference context is refused, the metafile is made with a null reference, which makes
    // the screen the reference device.
    if (!_PMETAFILEDC) _PMETAFILEDC = gdi::CreateEnhMetaFileA(nullptr, cFile_.c_str(), frame, cDescription_.c_str());
    if (_PMETAFILEDC) mapYUp(_PMETAFILEDC, nPixelWidth, nPixelHeight);
    _NDEVICETYP = kMetafileDevice;
    // The canvas is created even when no metafile context was made.
    oGraphics = std::make_unique<GRAPHICS>(this, nPixelWidth, nPixelHeight);
    gdi::ReleaseDC(nullptr, screen);
}

GENHMETAFILE::~GENHMETAFILE() { DESTROY(); }

void GENHMETAFILE::DRAW(OBJECTSHAPE& object) { object.DRAW(); }

void GENHMETAFILE::PAINTNEW() {
    if (!oGraphics) return;
    oGraphics->INTERNSETDEVPAR();
    const int w = oGraphics->_ODIM.WIDTH(), h = oGraphics->_ODIM.HEIGHT();
    if (w <= 10 || h <= 10) return;
    oGraphics->SETCLIPREGION(0, 0, w, h, 0.0);
    PAINT();
}

void GENHMETAFILE::DESTROY() {
    if (_PMETAFILEDC) {
        // Closing the context completes the file. The returned handle is only deleted in memory,
        // and the file stays on disk.
        gdi::HENHMETAFILE metafile = gdi::CloseEnhMetaFile(_PMETAFILEDC);
        written_ = metafile != nullptr;
        if (metafile) gdi::DeleteEnhMetaFile(metafile);
        _PMETAFILEDC = nullptr;
    }
    if (hRefDC) {
        // The reference bitmap is selected out before it and then its context are deleted.
        gdi::SelectObject(hRefDC, hOldRefBitmap);
        gdi::DeleteObject(hRefBitmap);
        gdi::DeleteDC(hRefDC);
        hRefDC = nullptr;
        hRefBitmap = hOldRefBitmap = nullptr;
    }
    if (oGraphics) {
        oGraphics->DESTROY();
        oGraphics.reset();
    }
}

}  // namespace gfx
