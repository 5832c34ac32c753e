// Renders a scene script into a PPM file for the image checks of tests/interop: the script is
// named by OV_SCENE_SCRIPT and builds `root`; OV_SCENE_PANEL gives "width,height,rotation" (the
// size seen after rotation); the panel is drawn in small odd-sized blocks, as a refresh cuts a
// display into rectangles, and written in panel orientation to OV_SCENE_OUT.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/unit/displayio/scene_fixture.h"

namespace {

TEST_F(SceneTest, RenderScriptToFile) {
    const char *script = getenv("OV_SCENE_SCRIPT");
    const char *panel_spec = getenv("OV_SCENE_PANEL");
    const char *out = getenv("OV_SCENE_OUT");
    if (script == nullptr || panel_spec == nullptr || out == nullptr) {
        GTEST_SKIP() << "run by tests/interop with a scene script";
    }
    std::ifstream in(script);
    std::stringstream source;
    source << in.rdbuf();
    run(source.str());
    int width = 0, height = 0, rotation = 0;
    ASSERT_EQ(sscanf(panel_spec, "%d,%d,%d", &width, &height, &rotation), 3);
    Panel panel(width, height, rotation, 24);
    show("root", panel);
    std::vector<uint32_t> image((size_t)panel.width * panel.height, 0);
    const int bw = 7, bh = 5;
    for (int y = 0; y < panel.height; y += bh) {
        for (int x = 0; x < panel.width; x += bw) {
            displayio_area_t area = {(int16_t)x, (int16_t)y, (int16_t)std::min(x + bw, panel.width),
                (int16_t)std::min(y + bh, panel.height), nullptr};
            Render r = render("root", panel, area);
            for (int py = area.y1; py < area.y2; py++) {
                for (int px = area.x1; px < area.x2; px++) {
                    image[(size_t)py * panel.width + px] = r.at(px, py);
                }
            }
        }
    }
    std::ofstream ppm(out, std::ios::binary);
    ppm << "P6\n" << panel.width << " " << panel.height << "\n255\n";
    for (uint32_t p : image) {
        char rgb[3] = {(char)(p >> 16), (char)(p >> 8), (char)p};
        ppm.write(rgb, 3);
    }
    ASSERT_TRUE(ppm.good());
}

}  // namespace
