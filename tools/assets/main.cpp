// quorin-assets OUTDIR: writes the installation's default assets. The files
// in data/ are this program's output, byte for byte.
#include <cstdio>
#include <functional>
#include <string>

#include "ImageFiles.h"
#include "LogoModel.h"
#include "Pictures.h"

// Returns 2 for a wrong argument count, 1 when an asset cannot be written and 0 when all were.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: quorin-assets OUTDIR\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    // Pairs a file name with the function that paints and writes it. A picture is painted only
    // when its entry is called, so one image is built at a time.
    struct Asset {
        const char* name;
        std::function<bool(const std::string&)> write;
    };
    // The model gets the bare name of its texture, without the output directory, so its content
    // does not depend on where it is written.
    const Asset assets[] = {
        {"title.png", [](const std::string& p) { return WritePng(p, TitlePicture()); }},
        {"CopyRight.png", [](const std::string& p) { return WritePng(p, CreditPicture()); }},
        {"ground.bmp", [](const std::string& p) { return WriteBmp(p, GroundPicture()); }},
        {"light1.bmp", [](const std::string& p) { return WriteBmp(p, LightPicture(true)); }},
        {"light2.bmp", [](const std::string& p) { return WriteBmp(p, LightPicture(false)); }},
        {"spheremap.bmp", [](const std::string& p) { return WriteBmp(p, SphereMapPicture()); }},
        {"logo.bmp", [](const std::string& p) { return WriteBmp(p, LogoPicture()); }},
        {"logo.x", [](const std::string& p) { return WriteLogoModel(p, "logo.bmp"); }},
    };
    // The first failure ends the run; files written before it stay in place.
    for (const Asset& asset : assets) {
        if (!asset.write(dir + asset.name)) {
            std::fprintf(stderr, "quorin-assets: cannot write %s%s\n", dir.c_str(), asset.name);
            return 1;
        }
    }
    return 0;
}
