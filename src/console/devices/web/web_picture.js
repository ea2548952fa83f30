// The picture on the page's canvas and its place (web_page.js starts it).
// The device hands each frame's changed rows of the picture, in the
// program's memory; the canvas holds the picture sharp, at whole factors
// of it, and the browser takes that to the picture's area.

var rqpaPicture = (() => {
    let stage = null;
    let canvas = null;
    let context = null;
    // The lines that go beside the picture.
    let lines = null;
    // The picture at its own size, for the sharp step.
    let source = null;
    let sourceContext = null;
    let picture = { width: 640, height: 400 };
    // The picture's pixels, at pixelsAt in the program's memory (0 before
    // the first frame).
    let pixels = null;
    let pixelsAt = 0;
    let squarePixels = false;
    // Whether the area is an exact multiple of the picture (see layout).
    let exact = false;

    // The picture's place on the page, by the device's rule
    // (rqpa_web_picture_area) in the display's own pixels: the page's CSS
    // size times its pixel ratio. The rule gives the area and the whole
    // factors of the sharp step: the canvas holds the picture at those
    // factors, nearest pixel by nearest pixel, and is shown at the area's
    // size, which the browser reaches with linear filtering as it composes
    // the page. Where the area is itself the sharp size, the picture is
    // pixel-exact, and the canvas holds it at its own size for the browser
    // to scale pixel by whole pixel: the same picture, for a quarter or
    // less of the canvas's memory and work a frame.
    function layout() {
        const ratio = window.devicePixelRatio || 1;
        const pageWidth = Math.round(stage.clientWidth * ratio);
        const pageHeight = Math.round(stage.clientHeight * ratio);
        const at = _rqpa_web_picture_area(picture.width, picture.height, pageWidth, pageHeight,
            squarePixels ? 1 : 0) >> 2;
        const [x, y, width, height, factorX, factorY] = HEAP32.subarray(at, at + 6);
        // The lines go in the page's spare space below the picture, the
        // picture moving up as far as its own spare space above allows;
        // where the page has none, over the picture's foot.
        const line = Math.ceil(lines.getBoundingClientRect().height * ratio);
        const top = Math.max(0, Math.min(y, pageHeight - height - line));
        const below = top + height + line <= pageHeight;
        lines.classList.toggle('over-picture', !below);
        lines.style.top = below ? (top + height) / ratio + 'px' : '';
        lines.style.bottom = below ? 'auto' : '';
        canvas.style.left = x / ratio + 'px';
        canvas.style.top = top / ratio + 'px';
        canvas.style.width = width / ratio + 'px';
        canvas.style.height = height / ratio + 'px';
        exact = width === picture.width * factorX && height === picture.height * factorY;
        canvas.style.imageRendering = exact ? 'pixelated' : '';
        const canvasWidth = exact ? picture.width : picture.width * factorX;
        const canvasHeight = exact ? picture.height : picture.height * factorY;
        if (canvas.width !== canvasWidth || canvas.height !== canvasHeight) {
            // A new size clears the canvas: the picture is drawn again,
            // once there is one (before the first frame the canvas holds
            // nothing but black, as a new opaque canvas does).
            canvas.width = canvasWidth;
            canvas.height = canvasHeight;
            if (pixelsAt !== 0) {
                draw(0, picture.height);
            }
        }
    }

    // Rows top to bottom (excluded) of the picture changed: they go to the
    // shown canvas, at once where it holds the picture at its own size, or
    // through the source canvas at the sharp step's factors.
    function draw(top, bottom) {
        if (pixels === null || pixels.data.buffer !== HEAPU8.buffer || pixels.data.byteOffset !== pixelsAt ||
            pixels.width !== picture.width || pixels.height !== picture.height) {
            // A view of the program's memory, made again only when the
            // picture moves or changes size (at a change of mode) or the
            // memory grows.
            pixels = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixelsAt, picture.width * picture.height * 4),
                picture.width, picture.height);
        }
        if (exact) {
            context.putImageData(pixels, 0, 0, 0, top, picture.width, bottom - top);
            return;
        }
        sourceContext.putImageData(pixels, 0, 0, 0, top, picture.width, bottom - top);
        const factorY = canvas.height / picture.height;
        context.imageSmoothingEnabled = false; // set anew: a canvas's size change resets it
        context.drawImage(source, 0, top, picture.width, bottom - top, 0, top * factorY, canvas.width,
            (bottom - top) * factorY);
    }

    // A phone's keyboard covers the page's lower part and shrinks only the
    // visual viewport: the stage takes the height that stays visible, and
    // the picture is fitted into it, so the prompt line stays in sight.
    function followVisibleArea() {
        document.documentElement.style.setProperty('--visible-height', window.visualViewport.height + 'px');
        window.scrollTo(0, 0);
        layout();
    }

    return {
        start(theStage, theCanvas, theLines) {
            stage = theStage;
            canvas = theCanvas;
            lines = theLines;
            // Desynchronized: the canvas goes to the display without a
            // commit to the page's compositor every frame, which was half
            // the page's work while the lines flash.
            context = canvas.getContext('2d', { alpha: false, desynchronized: true });
            source = document.createElement('canvas');
            source.width = picture.width;
            source.height = picture.height;
            sourceContext = source.getContext('2d', { alpha: false });
            squarePixels = new URLSearchParams(location.search).has('square-pixels');
            canvas.dataset.pictureWidth = picture.width;
            canvas.dataset.pictureHeight = picture.height;
            window.addEventListener('resize', layout);
            if (window.visualViewport) {
                window.visualViewport.addEventListener('resize', followVisibleArea);
            }
            layout();
        },

        layout,

        // A frame: the rows of the picture at `address` in the program's
        // memory (its bytes R, G, B, A a pixel, as the canvas takes them)
        // that changed, as pairs of top and bottom (excluded) from
        // HEAP32[spans], `count` of them. Says whether it was the first.
        show(address, width, height, spans, count) {
            const first = pixelsAt === 0;
            pixelsAt = address;
            if (width !== picture.width || height !== picture.height) {
                picture = { width, height };
                canvas.dataset.pictureWidth = width;
                canvas.dataset.pictureHeight = height;
                source.width = width;
                source.height = height;
                // The canvas is drawn whole: by the layout where its size
                // changes, here where it keeps its size.
                const sized = [canvas.width, canvas.height];
                layout();
                if (canvas.width === sized[0] && canvas.height === sized[1]) {
                    draw(0, height);
                }
                return first;
            }
            for (let i = 0; i < count; ++i) {
                draw(HEAP32[spans + 2 * i], HEAP32[spans + 2 * i + 1]);
            }
            return first;
        },
    };
})();
