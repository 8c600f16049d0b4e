#pragma once
// A canvas device for the drawing benchmarks: a memory-bitmap device on a plain image, y up.
#include <QImage>

#include "graphics/canvas/graphics.h"

namespace bench {

class ImageDevice : public gfx::Device {
public:
    ImageDevice(int w, int h) : image_(w, h, QImage::Format_RGB32), w_(w), h_(h) {
        image_.fill(Qt::white);
        _NDEVICETYP = gfx::kMemoryDevice;
        _PBITMAPDC = gdi::CreateImageDC(&image_);
        gdi::SetMapMode(_PBITMAPDC, gdi::MM_ANISOTROPIC);
        gdi::SetWindowExtEx(_PBITMAPDC, w, -h, nullptr);
        gdi::SetViewportOrgEx(_PBITMAPDC, 0, h - 1, nullptr);
        gdi::SetViewportExtEx(_PBITMAPDC, w, h, nullptr);
    }
    ~ImageDevice() override { gdi::DeleteDC(_PBITMAPDC); }
    gfx::DIMENSION canvasAreaSize() const override { return gfx::DIMENSION(w_, h_); }
    void DRAW(gfx::OBJECTSHAPE& object) override { object.DRAW(); }

private:
    QImage image_;
    int w_, h_;
};

}  // namespace bench
