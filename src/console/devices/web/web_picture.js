// The picture on the page's canvas and its place (web_page.js starts it).
// The device hands each frame's changed rows of the picture, in the
// program's memory; the canvas holds the picture sharp, at whole factors
// of it, and the browser takes that to the picture's area.

var rqpaPicture = (() => {
    // The room the keys on the page keep, in CSS pixels: below the picture
    // in portrait (the most keys, the moves, in rows of 48-pixel keys, and
    // the page's own keys), beside it in landscape; and below it while the
    // system keyboard is up, for the answer field's line alone.
    const kKeysHeight = 300;
    const kKeysWidth = 260;
    const kTypingRoom = 64;

    let stage = null;
    let canvas = null;
    let context = null;
    // What goes beside the picture: the keys and the lines.
    let panel = null;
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
    //
    // With the keys on the page, the picture is where the eye is: in
    // portrait at the top, the full width, the keys in the space below; in
    // landscape the full height, the keys beside it; each leaves the keys
    // at least their room. Without them the picture is in the middle and
    // the lines beside it go below it, or over its foot where the page has
    // no room below.
    function layout() {
        const ratio = window.devicePixelRatio || 1;
        const pageWidth = stage.clientWidth;
        const pageHeight = stage.clientHeight;
        const keys = stage.dataset.keys !== undefined;
        const typing = stage.dataset.typing !== undefined;
        // The page's shape is the layout viewport's: the system keyboard
        // takes part of its height away, not its orientation.
        const portrait = pageWidth <= Math.max(pageHeight, window.innerHeight);
        const arrangement = !keys ? 'alone' : portrait ? 'below' : 'beside';
        let areaWidth = pageWidth;
        let areaHeight = pageHeight;
        if (arrangement === 'below') {
            areaHeight -= typing ? kTypingRoom : kKeysHeight;
        } else if (arrangement === 'beside') {
            areaWidth -= kKeysWidth;
        }
        const at = _rqpa_web_picture_area(picture.width, picture.height, Math.max(0, Math.round(areaWidth * ratio)),
            Math.max(0, Math.round(areaHeight * ratio)), squarePixels ? 1 : 0) >> 2;
        const [x, y, width, height, factorX, factorY] = HEAP32.subarray(at, at + 6);
        let left = x / ratio;
        let top = y / ratio;
        const shownWidth = width / ratio;
        const shownHeight = height / ratio;
        const place = { left: '0', right: '0', top: '', bottom: '0' };
        let over = false;
        if (arrangement === 'below') {
            top = 0;
            place.top = shownHeight + 'px';
        } else if (arrangement === 'beside') {
            left = 0;
            place.left = shownWidth + 'px';
            place.top = '0';
        } else {
            // The lines below the picture, the picture moving up as far as
            // its own spare space above allows.
            panel.style.top = '';
            const needed = panel.getBoundingClientRect().height;
            top = Math.max(0, Math.min(top, pageHeight - shownHeight - needed));
            over = top + shownHeight + needed > pageHeight;
            place.top = over ? '' : top + shownHeight + 'px';
        }
        panel.classList.toggle('over-picture', over);
        Object.assign(panel.style, place);
        canvas.style.left = left + 'px';
        canvas.style.top = top + 'px';
        canvas.style.width = shownWidth + 'px';
        canvas.style.height = shownHeight + 'px';
        stage.dataset.arrangement = arrangement;
        stage.dataset.placed = '';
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

    // The rows changed since the display's last frame, drawn at its next:
    // each frame of the display shows the newest picture, once, however
    // the game's frames fall between the display's.
    let dirtyTop = Infinity;
    let dirtyBottom = -Infinity;
    let frameAsked = false;

    function drawAtFrame(top, bottom) {
        dirtyTop = Math.min(dirtyTop, top);
        dirtyBottom = Math.max(dirtyBottom, bottom);
        if (!frameAsked) {
            frameAsked = true;
            requestAnimationFrame(() => {
                frameAsked = false;
                const [from, to] = [dirtyTop, Math.min(dirtyBottom, picture.height)];
                dirtyTop = Infinity;
                dirtyBottom = -Infinity;
                if (from < to) {
                    draw(from, to);
                }
            });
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
        if (window.visualViewport.height < window.innerHeight * 0.9 && document.activeElement === document.getElementById('typing')) {
            stage.dataset.typing = '';
        } else {
            delete stage.dataset.typing;
        }
        layout();
    }

    return {
        start(theStage, theCanvas, thePanel) {
            stage = theStage;
            canvas = theCanvas;
            panel = thePanel;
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
                    drawAtFrame(0, height);
                }
                return first;
            }
            if (first) {
                // The first picture has no frame before it to share a
                // display frame with: it is drawn at once.
                draw(0, height);
                return first;
            }
            for (let i = 0; i < count; ++i) {
                drawAtFrame(HEAP32[spans + 2 * i], HEAP32[spans + 2 * i + 1]);
            }
            return first;
        },
    };
})();
