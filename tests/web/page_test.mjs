// End-to-end tests of the page in headless Chromium. The browser runs on virtual time, which
// jumps over the program's ten-second pauses, so a run of several frames takes a moment.
//
//   node page_test.mjs CASE PAGE FRAME_PICTURE
//
// PAGE is the folder of the built page, served here on a free port, or the address of a page
// already served; FRAME_PICTURE is the tool that writes the reference picture of frame N.
import { launchChromium } from './chromium.mjs';
import { decodePng } from './png.mjs';
import { serve } from './serve.mjs';
import { execFileSync } from 'node:child_process';

const [caseName, page, framePicture] = process.argv.slice(2);
const Width = 640, Height = 480;

function fail(message) {
  throw new Error(message);
}

// The reference picture of frame n, as RGB bytes.
function reference(n) {
  const ppm = execFileSync(framePicture, [String(n)], { maxBuffer: 1 << 24 });
  const header = `P6\n${Width} ${Height}\n255\n`;
  if (ppm.toString('latin1', 0, header.length) !== header) fail('unexpected reference header');
  return ppm.subarray(header.length);
}

// Fails naming the first differing pixels when picture (RGB bytes, width pixels a row) is not
// expected.
function expectPicture(picture, expected, width, what) {
  const wrong = [];
  for (let i = 0; i < expected.length; i += 3)
    if (picture[i] !== expected[i] || picture[i + 1] !== expected[i + 1] ||
        picture[i + 2] !== expected[i + 2])
      wrong.push(`(${(i / 3) % width}, ${Math.floor(i / 3 / width)})`);
  if (picture.length !== expected.length || wrong.length)
    fail(`${what}: ${wrong.length} pixels differ, first ${wrong.slice(0, 5).join(' ')}`);
}

// The picture with every pixel made a scale x scale block, placed at (left, top) on a black
// surface of width x height pixels.
function scaledOnBlack(picture, scale, left, top, width, height) {
  const surface = Buffer.alloc(width * height * 3);
  for (let y = 0; y < Height * scale; ++y)
    for (let x = 0; x < Width * scale; ++x)
      picture.copy(surface, ((top + y) * width + left + x) * 3,
        (Math.floor(y / scale) * Width + Math.floor(x / scale)) * 3,
        (Math.floor(y / scale) * Width + Math.floor(x / scale)) * 3 + 3);
  return surface;
}

// Opens the page with every drawing on its canvas recorded at the page's (virtual) time, and
// lets time run until the first frame has been presented.
async function openPage(browser, url) {
  await browser.send('Page.enable');
  await browser.send('Page.addScriptToEvaluateOnNewDocument', {
    source: `window.Presented = [];
      const Draw = CanvasRenderingContext2D.prototype.putImageData;
      CanvasRenderingContext2D.prototype.putImageData = function (...Arguments) {
        Presented.push(performance.now());
        return Draw.apply(this, Arguments);
      };`,
  });
  await browser.send('Emulation.setDeviceMetricsOverride',
    { width: 800, height: 600, deviceScaleFactor: 1, mobile: false });
  await browser.send('Emulation.setVirtualTimePolicy', { policy: 'pause' });
  await browser.send('Page.navigate', { url });
  for (let step = 0; step < 100; ++step) {
    await advance(browser, 100);
    const presented = await browser.evaluate('Presented');
    if (presented.length) return presented[0];
  }
  fail('no frame within 10 s of virtual time');
}

// Lets the page's virtual time run on by ms.
async function advance(browser, ms) {
  const expired = browser.next('Emulation.virtualTimeBudgetExpired');
  await browser.send('Emulation.setVirtualTimePolicy',
    { policy: 'pauseIfNetworkFetchesPending', budget: ms });
  await expired;
}

// Lets virtual time run on to the moment at (the page's performance.now()).
async function advanceTo(browser, at) {
  const now = await browser.evaluate('performance.now()');
  if (at > now) await advance(browser, at - now);
}

// Awaits what the browser does on its real clock, such as rendering the page, letting virtual
// time run on in small steps meanwhile: the page renders only while virtual time runs.
async function whileTimeRuns(browser, promise) {
  let settled = false;
  const done = promise.finally(() => { settled = true; });
  const deadline = Date.now() + 30000;
  while (!settled) {
    if (Date.now() > deadline) fail('the browser did not render within 30 s');
    await advance(browser, 10);
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
  return done;
}

// Gives the window a new size and waits until the page has had its resize event, which comes
// with its next rendering.
async function resize(browser, width, height, deviceScaleFactor) {
  await browser.send('Emulation.setDeviceMetricsOverride',
    { width, height, deviceScaleFactor, mobile: false });
  await whileTimeRuns(browser,
    browser.evaluate('new Promise((Resolve) => requestAnimationFrame(Resolve))'));
}

// What the page shows: the canvas or the text screen, the text, and the times of presentation.
function pageState(browser) {
  return browser.evaluate(`({
    canvasShown: !document.getElementById("screen").hidden,
    textShown: !document.getElementById("text").hidden,
    text: document.getElementById("text").textContent,
    presented: Presented,
  })`);
}

// The canvas's own pixels, as RGB bytes.
async function canvasPicture(browser) {
  const base64 = await browser.evaluate(`(() => {
    const Canvas = document.getElementById("screen");
    const Rgba = Canvas.getContext("2d").getImageData(0, 0, Canvas.width, Canvas.height).data;
    let Bytes = "";
    for (let I = 0; I < Rgba.length; I += 4)
      Bytes += String.fromCharCode(Rgba[I], Rgba[I + 1], Rgba[I + 2]);
    return btoa(Bytes);
  })()`);
  return Buffer.from(base64, 'base64');
}

async function pressKey(browser, key, code, keyCode, modifiers = 0) {
  for (const type of ['keyDown', 'keyUp'])
    await browser.send('Input.dispatchKeyEvent',
      { type, key, code, windowsVirtualKeyCode: keyCode, modifiers });
}

// The canvas's place on the page, in CSS pixels, and how far the page scrolls.
function canvasPlace(browser) {
  return browser.evaluate(`(() => {
    const Box = document.getElementById("screen").getBoundingClientRect();
    return [Box.left, Box.top, Box.width, Box.height,
            document.scrollingElement.scrollWidth, document.scrollingElement.scrollHeight];
  })()`);
}

// Window sizes (CSS pixels, and device pixels to one) and where the canvas must be, in CSS
// pixels: the largest whole scale of device pixels that fits, centred; at scale 1 from the top
// left corner when the window is too small, with the rest to scroll to. Where the window is
// captured, the picture must show with each pixel a whole block of device pixels.
const Layouts = [
  { window: [640, 480, 1], place: [0, 0, 640, 480] },
  { window: [800, 600, 1], place: [80, 60, 640, 480] },
  { window: [1400, 1000, 1], place: [60, 20, 1280, 960], shot: { scale: 2, at: [60, 20] } },
  { window: [1000, 1500, 1], place: [180, 510, 640, 480] },
  { window: [1000, 760, 2], place: [20, 20, 960, 720] },
  { window: [1000, 700, 1.5], place: [220 / 3, 30, 2560 / 3, 640],
    shot: { scale: 2, at: [110, 45] } },
  { window: [500, 400, 1], place: [0, 0, 640, 480], scroll: [640, 480] },
];

const Cases = {
  // The frame stays on the canvas through its pause, whatever the window does; modifier keys on
  // their own do not end the run; the next frame replaces it ten seconds after it, the last one
  // erased. Resizing and screenshots let virtual time run while the browser works on its real
  // clock, which on a loaded machine may go on into a later pause: what the canvas must show is
  // then the frame presented last.
  async frames(browser, url) {
    const pictures = [];
    const frame = (n) => (pictures[n] ??= reference(n));
    const presented = async () => (await browser.evaluate('Presented')).length;
    await openPage(browser, url);
    expectPicture(await canvasPicture(browser), frame(1), Width, 'frame 1 on the canvas');

    for (const { window: [width, height, ratio], place, scroll, shot } of Layouts) {
      await resize(browser, width, height, ratio);
      const actual = await canvasPlace(browser);
      const expected = [...place, ...(scroll ?? [width, height])];
      if (actual.some((value, i) => Math.abs(value - expected[i]) > 0.05))
        fail(`window ${width} x ${height} at ${ratio}: canvas at ${actual}, not ${expected}`);
      if (!shot) continue;
      let shown, screen;
      do {
        shown = await presented();
        const { data } =
          await whileTimeRuns(browser, browser.send('Page.captureScreenshot', { format: 'png' }));
        screen = decodePng(Buffer.from(data, 'base64'));
      } while (await presented() !== shown); // a new frame came while the picture was taken
      expectPicture(screen.rgb,
        scaledOnBlack(frame(shown), shot.scale, ...shot.at, screen.width, screen.height),
        screen.width, `the window ${width} x ${height} at ${ratio}, frame ${shown}`);
    }
    const last = await browser.evaluate('Presented.at(-1)');
    const shown = await presented();
    expectPicture(await canvasPicture(browser), frame(shown), Width, `frame ${shown} after resizing`);
    if (frame(shown).equals(frame(shown + 1)))
      fail(`frames ${shown} and ${shown + 1} of the reference are the same`);

    await advanceTo(browser, last + 2000);
    await pressKey(browser, 'Shift', 'ShiftLeft', 16, 8);
    await pressKey(browser, 'Control', 'ControlLeft', 17, 2);
    await pressKey(browser, 'Alt', 'AltLeft', 18, 1);
    await pressKey(browser, 'Meta', 'MetaLeft', 91, 4);
    await advanceTo(browser, last + 15000);
    const state = await pageState(browser);
    if (state.presented.length !== shown + 1 || !state.canvasShown)
      fail(`not frame ${shown + 1} alone 15 s after frame ${shown}: ${JSON.stringify(state)}`);
    for (let n = 1; n <= shown; ++n) {
      const pause = state.presented[n] - state.presented[n - 1];
      if (pause < 10000 || pause > 10050) fail(`frame ${n + 1} came ${pause} ms after frame ${n}`);
    }
    expectPicture(await canvasPicture(browser), frame(shown + 1), Width,
      `frame ${shown + 1} on the canvas`);
  },

  // A key early in the first pause ends the run when the pause is over, not before.
  async key(browser, url) {
    await expectEnding(browser, url, () => pressKey(browser, 'a', 'KeyA', 65), 'exit code 0\n');
  },

  // Ctrl+Pause is the break: the pause runs to its end, then "^C", and the exit code is 255.
  async break(browser, url) {
    await expectEnding(browser, url, () => pressKey(browser, 'Pause', 'Pause', 19, 2),
      '^C\nexit code 255\n');
  },

  // A page served by someone else loads and shows frame 1.
  async served(browser, url) {
    await openPage(browser, url);
    expectPicture(await canvasPicture(browser), reference(1), Width, 'frame 1 on the canvas');
  },
};

async function expectEnding(browser, url, press, text) {
  const start = await openPage(browser, url);
  await advanceTo(browser, start + 1000);
  await press();
  await advanceTo(browser, start + 9900);
  const during = await pageState(browser);
  if (!during.canvasShown || during.textShown || during.text !== '')
    fail(`the run did not last its pause: ${JSON.stringify(during)}`);
  await advanceTo(browser, start + 10100);
  const after = await pageState(browser);
  if (after.canvasShown || !after.textShown || after.text !== text || after.presented.length !== 1)
    fail(`not the text screen with ${JSON.stringify(text)}: ${JSON.stringify(after)}`);
}

if (!Cases[caseName]) fail(`no case ${caseName}`);
const url = /^https?:/.test(page) ? page : await serve(page);
let browser;
const watchdog = setTimeout(() => {
  console.error(`FAIL: ${caseName} did not finish within 90 s`);
  browser?.kill();
  process.exit(1);
}, 90000);
browser = await launchChromium();
try {
  await Cases[caseName](browser, url);
} finally {
  clearTimeout(watchdog);
  await browser.close();
}
