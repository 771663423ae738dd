// The logo model: a medallion whose face carries the logo picture, written
// as a text X file with two materials.
#pragma once

#include <string>

bool WriteLogoModel(const std::string& path, const std::string& faceTexture);
