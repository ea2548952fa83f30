// The page benchmark's reference: an empty page, built with the flags of the
// game's page and from its shell, that draws one frame of the game's size on
// the canvas as soon as it runs. Opened with ?frames it then draws one
// band of rows a frame, at the display's rate, as a page that animates.

#include <emscripten.h>

EM_JS(void, drawFrames, (), {
    const canvas = document.getElementById('screen');
    canvas.width = 640;
    canvas.height = 480;
    const context = canvas.getContext('2d', { alpha: false });
    const pixels = new ImageData(640, 480);
    pixels.data.fill(255);
    context.putImageData(pixels, 0, 0);
    if (!new URLSearchParams(location.search).has('frames')) {
        return;
    }
    let row = 0;
    const band = () => {
        context.putImageData(pixels, 0, 0, 0, row, 640, 16);
        row = (row + 16) % 480;
        requestAnimationFrame(band);
    };
    requestAnimationFrame(band);
});

int main()
{
    drawFrames();
    return 0;
}
