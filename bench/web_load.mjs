// What loading the page costs in headless Chromium or Firefox, on real time: the bytes it loads,
// and the time from navigation to frame 1 on the canvas, over several loads with the cache off.
//   node --experimental-websocket bench/web_load.mjs PAGE_FOLDER [LOADS] [chromium|firefox]
import { launchChromium } from '../tests/web/chromium.mjs';
import { launchFirefox } from '../tests/web/firefox.mjs';
import { serve } from '../tests/web/serve.mjs';

const [folder, loads = '10', browserName = 'chromium'] = process.argv.slice(2);
const url = await serve(folder);
// The time of the first drawing on the canvas, from the start of navigation.
const recordFirstFrame = `window.FirstFrame = null;
  const Draw = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...Arguments) {
    FirstFrame ??= performance.now();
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
    browser.navigate = () => browser.send('Page.navigate', { url });
    return browser;
  },
  async firefox() {
    const browser = await launchFirefox();
    await browser.send('network.setCacheBehavior', { cacheBehavior: 'bypass' });
    await browser.send('script.addPreloadScript',
      { functionDeclaration: `() => { ${recordFirstFrame} }` });
    browser.navigate = () => browser.send('browsingContext.navigate',
      { context: browser.context, url, wait: 'none' });
    return browser;
  },
};

const browser = await Browsers[browserName]();
const times = [];
let sizes;
for (let load = 0; load < Number(loads); ++load) {
  await browser.navigate();
  let frame = null;
  for (let tries = 0; frame === null && tries < 500; ++tries) {
    await new Promise((resolve) => setTimeout(resolve, 10));
    frame = await browser.evaluate('window.FirstFrame ?? null').catch(() => null);
  }
  times.push(frame);
  // The bytes of each file as they came over the network, headers included.
  sizes = await browser.evaluate(`performance.getEntries()
    .filter((Entry) => Entry.transferSize !== undefined)
    .map((Entry) => [new URL(Entry.name).pathname, Entry.transferSize])`);
}
await browser.close();

const total = sizes.reduce((sum, [, size]) => sum + size, 0);
for (const [file, size] of sizes) console.log(`${size} bytes  ${file}`);
console.log(`${total} bytes in all, with the HTTP headers, in ${browserName}`);
const sorted = [...times].sort((a, b) => a - b);
console.log(`navigation to frame 1: median ${sorted[sorted.length >> 1].toFixed(1)} ms, ` +
  `least ${sorted[0].toFixed(1)} ms, most ${sorted.at(-1).toFixed(1)} ms over ${times.length} loads`);
