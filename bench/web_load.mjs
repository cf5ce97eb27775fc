// What loading the page costs in headless Chromium, on real time: the bytes it loads, and the
// time from navigation to frame 1 on the canvas, over several loads with the cache off.
//   node bench/web_load.mjs PAGE_FOLDER [LOADS]
import { launchChromium } from '../tests/web/chromium.mjs';
import { serve } from '../tests/web/serve.mjs';

const [folder, loads = '10'] = process.argv.slice(2);
const url = await serve(folder);
const browser = await launchChromium();
await browser.send('Page.enable');
await browser.send('Network.enable');
await browser.send('Network.setCacheDisabled', { cacheDisabled: true });
// The time of the first drawing on the canvas, from the start of navigation.
await browser.send('Page.addScriptToEvaluateOnNewDocument', {
  source: `window.FirstFrame = null;
    const Draw = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function (...Arguments) {
      FirstFrame ??= performance.now();
      return Draw.apply(this, Arguments);
    };`,
});
const files = new Map();
browser.on('Network.responseReceived', ({ requestId, response }) => files.set(requestId, response.url));
const sizes = new Map();
browser.on('Network.loadingFinished', ({ requestId, encodedDataLength }) =>
  sizes.set(files.get(requestId), encodedDataLength));

const times = [];
for (let load = 0; load < Number(loads); ++load) {
  sizes.clear();
  await browser.send('Page.navigate', { url });
  let frame = null;
  for (let tries = 0; frame === null && tries < 500; ++tries) {
    await new Promise((resolve) => setTimeout(resolve, 10));
    frame = await browser.evaluate('window.FirstFrame ?? null').catch(() => null);
  }
  times.push(frame);
}
await browser.close();

const total = [...sizes.values()].reduce((sum, size) => sum + size, 0);
for (const [file, size] of sizes) console.log(`${size} bytes  ${file.replace(url, '/')}`);
console.log(`${total} bytes in all, with the HTTP headers`);
const sorted = [...times].sort((a, b) => a - b);
console.log(`navigation to frame 1: median ${sorted[sorted.length >> 1].toFixed(1)} ms, ` +
  `least ${sorted[0].toFixed(1)} ms, most ${sorted.at(-1).toFixed(1)} ms over ${times.length} loads`);
