// The page benchmark's reference: an empty page, built with the flags of the
// game's page and from its shell, that draws one frame as soon as it runs,
// as the page draws the first question's text screen at 1280x960: a
// 640x400 picture through the sharp step's 1280x1200 canvas. Opened with
// ?frames it then draws one band of rows a frame of a 640x480 picture, at
// the display's rate, as a page that animates.

#include <emscripten.h>

EM_JS(void, drawFrames, (), {
    const canvas = document.getElementById('screen');
    const context = canvas.getContext('2d', { alpha: false });
    if (!new URLSearchParams(location.search).has('frames')) {
        canvas.width = 1280;
        canvas.height = 1200;
        const source = document.createElement('canvas');
        source.width = 640;
        source.height = 400;
        const picture = new ImageData(640, 400);
        picture.data.fill(255);
        source.getContext('2d', { alpha: false }).putImageData(picture, 0, 0);
        context.imageSmoothingEnabled = false;
        context.drawImage(source, 0, 0, 640, 400, 0, 0, 1280, 1200);
        return;
    }
    canvas.width = 640;
    canvas.height = 480;
    const pixels = new ImageData(640, 480);
    pixels.data.fill(255);
    context.putImageData(pixels, 0, 0);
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
