// Presents a window's recorded paint (a list of drawing operations) with FLTK, inside draw().
#pragma once

#include <functional>
#include <vector>

#include "platform/ui/gui/GuiImage.h"
#include "platform/ui/seam/UiBackend.h"
#include "platform/win/WinUserTypes.h"

class GuiPainter {
public:
    // Looks up a bitmap or icon resource by id; null when there is none.
    using ImageLookup = std::function<const GuiImage*(int id)>;

    // Draws `ops` with the window's client origin at (originX, originY) of the FLTK window.
    static void Present(const std::vector<DrawOp>& ops, int originX, int originY, const ImageLookup& images);
    static void PresentOne(const DrawOp& op, int originX, int originY, const ImageLookup& images);
};
