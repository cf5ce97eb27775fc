// What loading the page costs in headless Chromium or Firefox, on real time, beside a minimal
// canvas page that draws the same frame 1 from a small array in its own inline script: the
// bytes each loads, and two times from navigation, over several loads of each, taken in turns,
// with the cache off: to frame 1 drawn on the canvas, and to frame 1 shown, the end of the
// browser's first rendering of the page after that drawing, which paints it. Both are served
// on this machine, the page's files in the compressed copies that ./web.sh would send.
//   node --experimental-websocket bench/web_load.mjs PAGE_FOLDER [LOADS] [chromium|firefox]
import { launchChromium } from '../tests/web/chromium.mjs';
import { launchFirefox } from '../tests/web/firefox.mjs';
import { serve } from '../tests/web/serve.mjs';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { brotliCompressSync, gzipSync } from 'node:zlib';

const [folder, loads = '10', browserName = 'chromium'] = process.argv.slice(2);
const Width = 640, Height = 480;

// The times of the first drawing on the canvas and of the end of the rendering that follows it,
// from the start of navigation: a message sent as that rendering starts is taken when it ends.
const recordFirstFrame = `window.FirstFrame = null;
  window.FrameShown = null;
  const Draw = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...Arguments) {
    if (FirstFrame === null) {
      FirstFrame = performance.now();
      requestAnimationFrame(() => {
        const Channel = new MessageChannel();
        Channel.port1.onmessage = () => { FrameShown = performance.now(); };
        Channel.port2.postMessage(null);
      });
    }
    return Draw.apply(this, Arguments);
  };`;

// Each browser's way to record, to load without its cache, and to navigate.
const Browsers = {
  async chromium() {
    const browser = await launchChromium();
    await browser.send('Page.enable');
    await browser.send('Network.enable');
    await browser.send('Network.setCacheDisabled', { cacheDisabled: true });
    await browser.send('Page.addScriptToEvaluateOnNewDocument', { source: recordFirstFrame });
    browser.navigate = (url) => browser.send('Page.navigate', { url });
    return browser;
  },
  async firefox() {
    const browser = await launchFirefox();
    await browser.send('network.setCacheBehavior', { cacheBehavior: 'bypass' });
    await browser.send('script.addPreloadScript',
      { functionDeclaration: `() => { ${recordFirstFrame} }` });
    browser.navigate = (url) => browser.send('browsingContext.navigate',
      { context: browser.context, url, wait: 'none' });
    return browser;
  },
};

// Loads url and returns the times to frame 1 drawn and shown and the bytes of each file as they
// came over the network, headers included.
async function load(browser, url) {
  await browser.navigate(url);
  let times = null;
  for (let tries = 0; times === null; ++tries) {
    if (tries === 1000) throw new Error(`no frame shown from ${url} within 10 s`);
    await new Promise((go) => setTimeout(go, 10));
    times = await browser.evaluate('window.FrameShown ? [FirstFrame, FrameShown] : null')
      .catch(() => null);
  }
  const [frame, shown] = times;
  const sizes = await browser.evaluate(`performance.getEntries()
    .filter((Entry) => Entry.transferSize !== undefined)
    .map((Entry) => [new URL(Entry.name).pathname, Entry.transferSize])`);
  return { frame, shown, sizes };
}

// A page that draws the picture, the canvas's RGBA pixels, from runs of like pixels in an
// inline script.
function minimalPage(rgba) {
  const runs = [];
  for (let at = 0; at < Width * Height;) {
    const colour = rgba.readUInt32BE(at * 4);
    let length = 1;
    while (at + length < Width * Height && rgba.readUInt32BE((at + length) * 4) === colour)
      ++length;
    runs.push(colour, length);
    at += length;
  }
  return `<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>frame 1</title><link rel="icon" href="data:,">
</head>
<body style="margin: 0; background: #000">
<canvas id="screen" width="${Width}" height="${Height}"></canvas>
<script>
  const Runs = [${runs.join(',')}];
  const Pixels = new Uint32Array(${Width * Height});
  const View = new DataView(Pixels.buffer);
  for (let I = 0, At = 0; I < Runs.length; I += 2)
    for (let End = At + Runs[I + 1]; At < End; ++At) View.setUint32(At * 4, Runs[I]);
  document.getElementById("screen").getContext("2d").putImageData(
    new ImageData(new Uint8ClampedArray(Pixels.buffer), ${Width}, ${Height}), 0, 0);
</script>
</body></html>
`;
}

const page = { url: await serve(folder) };
const browser = await Browsers[browserName]();
let minimal;
const minimalFolder = mkdtempSync(join(tmpdir(), 'cube-minimal-'));
try {
  // Frame 1 as the page draws it, for the minimal page to draw the same.
  await load(browser, page.url);
  const frame1 = Buffer.from(await browser.evaluate(`(() => {
    const Canvas = document.getElementById("screen");
    const Rgba = Canvas.getContext("2d").getImageData(0, 0, Canvas.width, Canvas.height).data;
    let Bytes = "";
    for (let I = 0; I < Rgba.length; I += 4096)
      Bytes += String.fromCharCode(...Rgba.subarray(I, I + 4096));
    return btoa(Bytes);
  })()`), 'base64');
  // Compressed as the page's files are.
  const html = minimalPage(frame1);
  writeFileSync(join(minimalFolder, 'index.html'), html);
  writeFileSync(join(minimalFolder, 'index.html.gz'), gzipSync(html, { level: 9 }));
  writeFileSync(join(minimalFolder, 'index.html.br'), brotliCompressSync(html));
  minimal = { url: await serve(minimalFolder) };

  const results = { page: { drawn: [], shown: [] }, minimal: { drawn: [], shown: [] } };
  let sizes = {};
  for (let round = 0; round < Number(loads); ++round)
    for (const [name, { url }] of Object.entries({ page, minimal })) {
      const { frame, shown, sizes: loaded } = await load(browser, url);
      results[name].drawn.push(frame);
      results[name].shown.push(shown);
      sizes[name] = loaded;
    }

  const median = (times) => [...times].sort((a, b) => a - b)[times.length >> 1];
  const spread = (times) => {
    const sorted = [...times].sort((a, b) => a - b);
    return `median ${median(times).toFixed(1)} ms, least ${sorted[0].toFixed(1)} ms, ` +
      `most ${sorted.at(-1).toFixed(1)} ms`;
  };
  for (const [name, { drawn, shown }] of Object.entries(results)) {
    const total = sizes[name].reduce((sum, [, size]) => sum + size, 0);
    console.log(`${name}: ${sizes[name].map(([file, size]) => `${file} ${size}`).join(', ')}; ` +
      `${total} bytes in all, with the HTTP headers`);
    console.log(`${name}: navigation to frame 1 drawn in ${browserName}: ${spread(drawn)} ` +
      `over ${drawn.length} loads`);
    console.log(`${name}: navigation to frame 1 shown in ${browserName}: ${spread(shown)}`);
  }
  for (const what of ['drawn', 'shown'])
    console.log(`the page takes ${(median(results.page[what]) /
        median(results.minimal[what])).toFixed(2)} times the minimal page's time to frame 1 ` +
        what);
} finally {
  await browser.close();
  rmSync(minimalFolder, { recursive: true, force: true });
}
