// What the page benchmarks share: the moment of the first frame, for the
// game's page and the references alike, the end of the first drawing on the
// shown canvas (#screen).

// Runs in the page before its scripts (evaluateOnNewDocument): sets
// window.rqpaFirstDrawing to performance.now() at the end of that drawing.
export function watchFirstDrawing() {
    window.rqpaFirstDrawing = null;
    const Context = CanvasRenderingContext2D.prototype;
    for (const name of ['putImageData', 'drawImage']) {
        const draw = Context[name];
        Context[name] = function (...given) {
            const drawn = draw.apply(this, given);
            if (this.canvas.id === 'screen') {
                window.rqpaFirstDrawing ??= performance.now();
            }
            return drawn;
        };
    }
}

// Until the page has drawn its first frame; its moment.
export async function firstDrawing(page) {
    await page.waitForFunction(() => window.rqpaFirstDrawing !== null);
    return page.evaluate(() => window.rqpaFirstDrawing);
}
