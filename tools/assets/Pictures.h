// The default pictures of the installation.
#pragma once

#include "Image.h"

// Dark ink on transparency: it must read over the white veil it first shows on.
Image TitlePicture();     // 256 x 256
Image CreditPicture();    // 256 x 64
// A pool of dim moss light under the tree, fading to black at the rim.
Image GroundPicture();    // 256 x 256
// Soft glows on black for additive drawing; the first light has a faint star.
Image LightPicture(bool first);  // 64 x 64
// A lit sphere: the tree's tubes take their shading from it.
Image SphereMapPicture(); // 256 x 256
Image LogoPicture();      // 128 x 128
