// End-to-end tests of the page in headless Chromium. The browser runs on virtual time, which
// jumps over the program's ten-second pauses, so a run of several frames takes a moment. The
// case firefox runs in headless Firefox instead, on real time (node needs
// --experimental-websocket for it).
//
//   node page_test.mjs CASE PAGE FRAME_PICTURE
//
// PAGE is the folder of the built page, served here on a free port, or the address of a page
// already served; FRAME_PICTURE is the tool that writes the reference picture of frame N.
import { launchChromium } from './chromium.mjs';
import { launchFirefox } from './firefox.mjs';
import { decodePng } from './png.mjs';
import { serve } from './serve.mjs';
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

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
async function openPage(browser, url,
  metrics = { width: 800, height: 600, deviceScaleFactor: 1, mobile: false }) {
  await record(browser);
  await browser.send('Emulation.setDeviceMetricsOverride', metrics);
  await browser.send('Emulation.setVirtualTimePolicy', { policy: 'pause' });
  await browser.send('Page.navigate', { url });
  for (let step = 0; step < 100; ++step) {
    await advance(browser, 100);
    const presented = await browser.evaluate('Presented');
    if (presented.length) return presented[0];
  }
  fail('no frame within 10 s of virtual time');
}

// Has every page that the browser opens record the times of the drawings on its canvas, in
// Presented.
async function record(browser) {
  await browser.send('Page.enable');
  // Once for a browser, which runs it on every page it opens.
  if (!browser.recording) await browser.send('Page.addScriptToEvaluateOnNewDocument', {
    source: `window.Presented = [];
      const Draw = CanvasRenderingContext2D.prototype.putImageData;
      CanvasRenderingContext2D.prototype.putImageData = function (...Arguments) {
        Presented.push(performance.now());
        return Draw.apply(this, Arguments);
      };`,
  });
  browser.recording = true;
}

// Lets the page's virtual time run on by ms; while a file is on its way, time waits for it
// unless the policy is advance. Headless Chromium has been known to never say that a budget
// has run out, which would leave the test waiting for ever: each wait is bounded on the real
// clock, and past the bound the budget is granted again. Where the time must be exact, the page's
// clock (Date.now() runs on virtual time too) says what is left of it; the small steps that let
// the browser work do without, as asking the page takes it from that work.
const StallMs = 20000;
async function advance(browser, ms, policy = 'pauseIfNetworkFetchesPending', exact = true) {
  const end = exact ? await browser.evaluate('Date.now()') + ms : 0;
  for (let left = ms; left > 0; left = exact ? end - await browser.evaluate('Date.now()') : ms) {
    const expired = browser.next('Emulation.virtualTimeBudgetExpired');
    await browser.send('Emulation.setVirtualTimePolicy', { policy, budget: left });
    let bound;
    const stalled = new Promise((resolve) => { bound = setTimeout(resolve, StallMs, true); });
    const gaveUp = await Promise.race([expired.then(() => false), stalled]);
    clearTimeout(bound);
    if (!gaveUp) return;
    console.error(`virtual time: no end of a budget of ${left} ms within ${StallMs} ms; ` +
      'granting it again');
  }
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
  const deadline = Date.now() + 120000;
  while (!settled) {
    if (Date.now() > deadline) fail('the browser did not render within 120 s');
    await advance(browser, 10, undefined, false);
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

// The reference pictures, each made once.
const References = [];
const frame = (n) => (References[n] ??= reference(n));

const presentedCount = async (browser) => (await browser.evaluate('Presented')).length;

// A screenshot of the window, and the numbers of the frames it may show: those presented from
// just before it was taken to just after. Virtual time runs while the browser takes it on its
// real clock, and on a loaded machine runs on into later pauses, as often as not with each try.
async function screenshot(browser) {
  const first = await presentedCount(browser);
  const { data } =
    await whileTimeRuns(browser, browser.send('Page.captureScreenshot', { format: 'png' }));
  const last = await presentedCount(browser);
  const shown = Array.from({ length: last - first + 1 }, (_, i) => first + i);
  return { screen: decodePng(Buffer.from(data, 'base64')), shown };
}

// Fails unless expect(n), which fails when the screenshot is not as frame n would make it,
// passes for one of the frames shown; with the reason for each.
function expectOneOf(shown, expect) {
  const reasons = [];
  for (const n of shown)
    try {
      return expect(n);
    } catch (error) {
      reasons.push(error.message);
    }
  fail(reasons.join('; '));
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

// The smallest box [left, top, right, bottom] (right and bottom past its edge) that holds every
// pixel of an RGB picture width pixels wide that is brighter than threshold in any colour.
function litBox(rgb, width, threshold = 0) {
  const box = [Infinity, Infinity, -Infinity, -Infinity];
  for (let i = 0; i < rgb.length; i += 3) {
    if (Math.max(rgb[i], rgb[i + 1], rgb[i + 2]) <= threshold) continue;
    const x = (i / 3) % width, y = Math.floor(i / 3 / width);
    box[0] = Math.min(box[0], x);
    box[1] = Math.min(box[1], y);
    box[2] = Math.max(box[2], x + 1);
    box[3] = Math.max(box[3], y + 1);
  }
  return box;
}

// Fails unless the screenshot shows the whole of the picture made scale times smaller or larger
// (device pixels to a picture pixel) with its corner at (left, top) device pixels: what is lit
// on the screen spans what is lit in the picture, so scaled and placed, to a device pixel or
// two, where smoothing spreads a line to its neighbours.
function expectWhole(screen, picture, scale, left, top, what) {
  const [x0, y0, x1, y1] = litBox(picture, Width);
  const expected = [left + x0 * scale, top + y0 * scale, left + x1 * scale, top + y1 * scale];
  const actual = litBox(screen.rgb, screen.width, 0x20);
  if (actual.some((value, i) => Math.abs(value - expected[i]) > 2))
    fail(`${what}: the picture spans ${actual} on the screen, not ${expected.map(Math.round)}`);
}

// Window sizes (CSS pixels, and device pixels to one) and where the canvas must be, in CSS
// pixels: the largest whole scale of device pixels that fits, centred; where none fits, as large
// as fits, centred. The page never scrolls. Where the window is captured, the picture must show
// with each pixel a whole block of device pixels (shot), or whole at the scale that fits, as
// device pixels to a picture pixel (whole).
const Layouts = [
  { window: [640, 480, 1], place: [0, 0, 640, 480] },
  { window: [800, 600, 1], place: [80, 60, 640, 480] },
  { window: [1400, 1000, 1], place: [60, 20, 1280, 960], shot: { scale: 2, at: [60, 20] } },
  { window: [1000, 1500, 1], place: [180, 510, 640, 480] },
  { window: [1000, 760, 2], place: [20, 20, 960, 720] },
  { window: [1000, 700, 1.5], place: [220 / 3, 30, 2560 / 3, 640],
    shot: { scale: 2, at: [110, 45] } },
  { window: [3840, 2160, 1], place: [640, 120, 2560, 1920] },
  { window: [600, 400, 1], place: [100 / 3, 0, 1600 / 3, 400], whole: 5 / 6 },
  { window: [1366, 400, 1], place: [1249 / 3, 0, 1600 / 3, 400] },
  { window: [500, 400, 1], place: [0, 12.5, 500, 375] },
  { window: [360, 640, 1.5], place: [0, 185, 360, 270], whole: 540 / 640 },
  { window: [320, 200, 2], place: [160 - 400 / 3, 0, 800 / 3, 200] },
];

const Cases = {
  // The frame stays on the canvas through its pause, whatever the window does; modifier keys on
  // their own do not end the run; the next frame replaces it ten seconds after it, the last one
  // erased. Resizing and screenshots let virtual time run while the browser works on its real
  // clock, which on a loaded machine may go on into a later pause: what the canvas must show is
  // then the frame presented last.
  async frames(browser, url) {
    const presented = () => presentedCount(browser);
    await openPage(browser, url);
    expectPicture(await canvasPicture(browser), frame(1), Width, 'frame 1 on the canvas');

    for (const { window: [width, height, ratio], place, shot, whole } of Layouts) {
      await resize(browser, width, height, ratio);
      const actual = await canvasPlace(browser);
      const expected = [...place, width, height];
      if (actual.some((value, i) => Math.abs(value - expected[i]) > 0.05))
        fail(`window ${width} x ${height} at ${ratio}: canvas at ${actual}, not ${expected}`);
      if (!shot && !whole) continue;
      const { screen, shown } = await screenshot(browser);
      expectOneOf(shown, (n) => {
        const what = `the window ${width} x ${height} at ${ratio}, frame ${n}`;
        if (shot)
          expectPicture(screen.rgb,
            scaledOnBlack(frame(n), shot.scale, ...shot.at, screen.width, screen.height),
            screen.width, what);
        else
          expectWhole(screen, frame(n), whole, place[0] * ratio, place[1] * ratio, what);
      });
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

// Modifiers (Alt 1, Ctrl 2, Meta 4, Shift 8) of a key press.
const [Alt, Ctrl, Meta, Shift] = [1, 2, 4, 8];

// Key presses and what each does to the run: a keystroke ends it, a break ends it with "^C",
// and the shift states, the system's keys (volume, media, brightness, ...) and the browser's own
// keys (zoom, tabs, its tools, find, print, ...) leave it running. Where kept is given, it says
// whether the key's press and release are kept from the browser: Alt from its menu bar,
// Alt+Enter from the browser's own use of it; Tab is left to the browser, to move the focus.
const KeyPresses = [
  { name: 'CapsLock', key: ['CapsLock', 'CapsLock', 20], does: 'nothing' },
  { name: 'NumLock', key: ['NumLock', 'NumLock', 144], does: 'nothing' },
  { name: 'ScrollLock', key: ['ScrollLock', 'ScrollLock', 145], does: 'nothing' },
  { name: 'AltGraph', key: ['AltGraph', 'AltRight', 225], does: 'nothing' },
  { name: 'Alt', key: ['Alt', 'AltLeft', 18, Alt], does: 'nothing', kept: [true, true] },
  { name: 'Tab', key: ['Tab', 'Tab', 9], does: 'nothing', kept: [false, false] },
  { name: 'Shift+Tab', key: ['Tab', 'Tab', 9, Shift], does: 'nothing' },
  { name: 'Ctrl+Tab', key: ['Tab', 'Tab', 9, Ctrl], does: 'nothing' },
  { name: 'Ctrl+PageDown', key: ['PageDown', 'PageDown', 34, Ctrl], does: 'nothing' },
  { name: 'Ctrl+2', key: ['2', 'Digit2', 50, Ctrl], does: 'nothing' },
  { name: 'Ctrl+plus', key: ['+', 'Equal', 187, Ctrl | Shift], does: 'nothing' },
  { name: 'Ctrl+minus', key: ['-', 'Minus', 189, Ctrl], does: 'nothing' },
  { name: 'Cmd+0', key: ['0', 'Digit0', 48, Meta], does: 'nothing' },
  { name: 'F11', key: ['F11', 'F11', 122], does: 'nothing' },
  { name: 'Ctrl+L', key: ['l', 'KeyL', 76, Ctrl], does: 'nothing' },
  { name: 'Alt+D', key: ['d', 'KeyD', 68, Alt], does: 'nothing' },
  { name: 'F6', key: ['F6', 'F6', 117], does: 'nothing' },
  { name: 'Alt+Enter', key: ['Enter', 'Enter', 13, Alt], does: 'nothing', kept: [true, false] },
  { name: 'AudioVolumeUp', key: ['AudioVolumeUp', 'AudioVolumeUp', 175], does: 'nothing' },
  { name: 'AudioVolumeDown', key: ['AudioVolumeDown', 'AudioVolumeDown', 174], does: 'nothing' },
  { name: 'AudioVolumeMute', key: ['AudioVolumeMute', 'AudioVolumeMute', 173], does: 'nothing' },
  { name: 'MediaPlayPause', key: ['MediaPlayPause', 'MediaPlayPause', 179], does: 'nothing' },
  { name: 'MediaTrackNext', key: ['MediaTrackNext', 'MediaTrackNext', 176], does: 'nothing' },
  { name: 'MediaStop', key: ['MediaStop', 'MediaStop', 178], does: 'nothing' },
  { name: 'BrightnessUp', key: ['BrightnessUp', 'BrightnessUp', 0], does: 'nothing' },
  { name: 'LaunchMail', key: ['LaunchMail', 'LaunchMail', 180], does: 'nothing' },
  { name: 'BrowserBack', key: ['BrowserBack', 'BrowserBack', 166], does: 'nothing' },
  { name: 'F12', key: ['F12', 'F12', 123], does: 'nothing' },
  { name: 'Ctrl+Shift+I', key: ['I', 'KeyI', 73, Ctrl | Shift], does: 'nothing' },
  { name: 'Ctrl+Shift+J', key: ['J', 'KeyJ', 74, Ctrl | Shift], does: 'nothing' },
  { name: 'Ctrl+Shift+C', key: ['C', 'KeyC', 67, Ctrl | Shift], does: 'nothing' },
  { name: 'Ctrl+F', key: ['f', 'KeyF', 70, Ctrl], does: 'nothing' },
  { name: 'F3', key: ['F3', 'F3', 114], does: 'nothing' },
  { name: 'Ctrl+P', key: ['p', 'KeyP', 80, Ctrl], does: 'nothing' },
  { name: 'a', key: ['a', 'KeyA', 65], does: 'keystroke', kept: [false, false] },
  { name: 'Enter', key: ['Enter', 'Enter', 13], does: 'keystroke' },
  { name: 'Escape', key: ['Escape', 'Escape', 27], does: 'keystroke' },
  { name: 'F1', key: ['F1', 'F1', 112], does: 'keystroke' },
  { name: 'Ctrl+C', key: ['c', 'KeyC', 67, Ctrl], does: 'keystroke' },
  { name: 'Ctrl+A', key: ['a', 'KeyA', 65, Ctrl], does: 'keystroke' },
  { name: 'Shift+I', key: ['I', 'KeyI', 73, Shift], does: 'keystroke' },
  { name: 'Alt+P', key: ['p', 'KeyP', 80, Alt], does: 'keystroke' },
  { name: 'F2', key: ['F2', 'F2', 113], does: 'keystroke' },
  { name: 'Pause', key: ['Pause', 'Pause', 19], does: 'keystroke' },
  { name: 'Ctrl+Pause', key: ['Pause', 'Pause', 19, Ctrl], does: 'break' },
  { name: 'Ctrl+Break', key: ['Cancel', 'Pause', 3, Ctrl], does: 'break' },
  { name: 'Ctrl+ScrollLock', key: ['ScrollLock', 'ScrollLock', 145, Ctrl], does: 'break' },
  // Ctrl+Alt is AltGr on Windows' keyboards, and none of the browser's keys with a letter.
  { name: 'Ctrl+Alt+F', key: ['f', 'KeyF', 70, Ctrl | Alt], does: 'keystroke' },
  { name: 'Ctrl+Alt+D', key: ['d', 'KeyD', 68, Ctrl | Alt], does: 'keystroke' },
  { name: 'Ctrl+Alt+I', key: ['i', 'KeyI', 73, Ctrl | Alt], does: 'keystroke' },
  { name: 'AltGr+Q as Ctrl+Alt: @', key: ['@', 'KeyQ', 81, Ctrl | Alt], does: 'keystroke' },
  { name: 'AltGr+7 as Ctrl+Alt: {', key: ['{', 'Digit7', 55, Ctrl | Alt], does: 'keystroke' },
  { name: 'Alt+1', key: ['1', 'Digit1', 49, Alt], does: 'nothing' },
];

// What taps, presses and strokes on the page do: a touch of a finger or pen lifted where it
// went down, give or take a few pixels, is a keystroke, one held a second the break; a mouse
// click is none, a held left button the break, a held right button nothing.
const At = { x: 400, y: 300 };
const touch = (browser, type, points) => browser.send('Input.dispatchTouchEvent',
  { type, touchPoints: points.map(({ x, y }) => ({ x, y })) });
const mouse = (browser, type, button = 'left') => browser.send('Input.dispatchMouseEvent',
  { type, ...At, button, clickCount: 1 });
const pen = (browser, type) => browser.send('Input.dispatchMouseEvent',
  { type, ...At, button: 'left', clickCount: 1, pointerType: 'pen', force: 0.5 });
const Gestures = [
  { name: 'tap', does: 'keystroke',
    async act(browser) {
      await touch(browser, 'touchStart', [At]);
      await touch(browser, 'touchEnd', []);
    } },
  { name: 'long press', does: 'break',
    async act(browser) {
      await touch(browser, 'touchStart', [At]);
      await advance(browser, 1200);
      await touch(browser, 'touchEnd', []);
    } },
  { name: 'slow tap', does: 'keystroke', // lifted before the second is up
    async act(browser) {
      await touch(browser, 'touchStart', [At]);
      await advance(browser, 700);
      await touch(browser, 'touchEnd', []);
    } },
  { name: 'swipe', does: 'nothing',
    async act(browser) {
      await touch(browser, 'touchStart', [At]);
      for (let x = At.x; x <= At.x + 100; x += 20)
        await touch(browser, 'touchMove', [{ x, y: At.y }]);
      await touch(browser, 'touchEnd', []);
    } },
  { name: 'mouse click', does: 'nothing',
    async act(browser) {
      await mouse(browser, 'mousePressed');
      await mouse(browser, 'mouseReleased');
    } },
  { name: 'mouse button held', does: 'break',
    async act(browser) {
      await mouse(browser, 'mousePressed');
      await advance(browser, 1200);
      await mouse(browser, 'mouseReleased');
    } },
  // A finger never lands quite still: a few pixels of jitter are still a tap, or a hold.
  { name: 'tap with jitter', does: 'keystroke',
    async act(browser) {
      await touch(browser, 'touchStart', [At]);
      for (const [dx, dy] of [[3, -2], [-6, 5], [10, 11]]) // the last 14.9 pixels away
        await touch(browser, 'touchMove', [{ x: At.x + dx, y: At.y + dy }]);
      await touch(browser, 'touchEnd', []);
    } },
  { name: 'long press with jitter', does: 'break',
    async act(browser) {
      await touch(browser, 'touchStart', [At]);
      await touch(browser, 'touchMove', [{ x: At.x - 8, y: At.y + 12 }]);
      await advance(browser, 1200);
      await touch(browser, 'touchEnd', []);
    } },
  { name: 'a stroke that goes just past still', does: 'nothing',
    async act(browser) {
      await touch(browser, 'touchStart', [At]);
      await touch(browser, 'touchMove', [{ x: At.x + 12, y: At.y + 12 }]); // 17 pixels
      await touch(browser, 'touchEnd', []);
    } },
  { name: 'pen tap', does: 'keystroke',
    async act(browser) {
      await pen(browser, 'mousePressed');
      await pen(browser, 'mouseReleased');
    } },
  { name: 'pen held', does: 'break',
    async act(browser) {
      await pen(browser, 'mousePressed');
      await advance(browser, 1200);
      await pen(browser, 'mouseReleased');
    } },
  // The right button opens the page's menu: no key, however long it is held.
  { name: 'right button held', does: 'nothing',
    async act(browser) {
      await mouse(browser, 'mousePressed', 'right');
      await advance(browser, 1200);
      await mouse(browser, 'mouseReleased', 'right');
    } },
];

const Endings = { keystroke: 'exit code 0\n', break: '^C\nexit code 255\n' };

// What act, done a second into the first pause, does to the run, named as in the tables.
async function expectOutcome(browser, url, act, does, what) {
  try {
    if (does !== 'nothing') {
      await expectEnding(browser, url, act, Endings[does]);
      const again = await browser.evaluate(`(({ hidden, textContent }) =>
        hidden ? null : textContent)(document.getElementById("again"))`);
      if (again !== 'Press a key or tap to run cube again.')
        fail(`the end screen does not say how to run it again: ${again}`);
      return;
    }
    const start = await openPage(browser, url);
    await advanceTo(browser, start + 1000);
    await act();
    await advanceTo(browser, start + 10100);
    const state = await pageState(browser);
    if (state.presented.length !== 2 || !state.canvasShown)
      fail(`the run did not go on to frame 2: ${JSON.stringify(state)}`);
  } catch (error) {
    fail(`${what}: ${error.message}`);
  }
}

// Whether the page's own listeners kept the key's press and its release from the browser, as a
// listener added after them sees it.
async function keptFromBrowser(browser, key, code, keyCode, modifiers) {
  await browser.evaluate(`Kept = [];
    for (const Type of ["keydown", "keyup"])
      addEventListener(Type, (Event) => Kept.push(Event.defaultPrevented));`);
  await pressKey(browser, key, code, keyCode, modifiers);
  return browser.evaluate('Kept');
}

// Gives the window a new size in CSS pixels on a screen of the given device pixel ratio, as
// when it moves to another screen, and waits for the page's next rendering.
async function onScreen(browser, width, height, ratio) {
  const { screenInfos: [{ id }] } = await browser.send('Emulation.getScreenInfos');
  await browser.send('Emulation.updateScreen', { screenId: id, devicePixelRatio: ratio });
  await browser.send('Emulation.setDeviceMetricsOverride',
    { width, height, deviceScaleFactor: 0, mobile: false });
  await whileTimeRuns(browser,
    browser.evaluate('new Promise((Resolve) => requestAnimationFrame(Resolve))'));
}

// The canvas's place at each window size and its picture where the window is captured; the
// place is [left, top, width, height] in CSS pixels.
async function expectLayout(browser, { window: [width, height, ratio], place, shot }) {
  await onScreen(browser, width, height, ratio);
  const actual = (await canvasPlace(browser)).slice(0, 4);
  if (actual.some((value, i) => Math.abs(value - place[i]) > 0.05))
    fail(`window ${width} x ${height} at ${ratio}: canvas at ${actual}, not ${place}`);
  if (!shot) return;
  const { screen, shown } = await screenshot(browser);
  expectOneOf(shown, (n) => expectPicture(screen.rgb,
    scaledOnBlack(frame(n), shot.scale, ...shot.at, screen.width, screen.height), screen.width,
    `the window ${width} x ${height} at ${ratio}, frame ${n}`));
}

// The page in a folder of its own without the named file; the folder goes at the end.
const Copies = [];
function pageWithout(folder, missing) {
  const copy = mkdtempSync(join(tmpdir(), 'cube-page-'));
  Copies.push(copy);
  for (const file of ['index.html', 'cube.js', 'cube.wasm'])
    if (file !== missing) copyFileSync(join(folder, file), join(copy, file));
  return copy;
}

// Files held back after their first 10 KB, and what the text screen says meanwhile: what the
// page waits for, and then (matched) that the file has stalled, for how many seconds.
const StalledLoads = [
  { file: 'cube.wasm', type: 'application/wasm',
    waiting: 'Loading cube: waiting for cube.wasm (10 KB so far).\n',
    stalled: /^Loading cube: cube\.wasm has stalled \(10 KB so far, nothing for (\d+) s\)\.\n$/ },
  { file: 'cube.js', type: 'text/javascript',
    waiting: 'Loading cube: waiting for cube.js.\n',
    stalled: /^Loading cube: cube\.js has not come in (\d+) s\.\n$/ },
];

// Loads that cannot run the program, and what the text screen then says.
const FailedLoads = [
  { name: 'no WebAssembly',
    setUp: (browser) => browser.send('Page.addScriptToEvaluateOnNewDocument',
      { source: 'delete globalThis.WebAssembly;' }),
    says: 'cube cannot run here: this browser has no WebAssembly.\n' },
  { name: 'cube.wasm missing', url: async () => serve(pageWithout(page, 'cube.wasm')),
    says: 'cube cannot run here: cube.wasm did not load (404 Not Found).\n' },
  { name: 'cube.js missing', url: async () => serve(pageWithout(page, 'cube.js')),
    says: 'cube cannot run here: cube.js did not load.\n' },
  { name: 'opened as a file', url: async () => `file://${resolve(page, 'index.html')}`,
    says: 'cube cannot run from a file: serve its folder with ./web.sh or any web server, ' +
      'and open the address it gives.\n' },
  { name: 'JavaScript off', setUp: (browser) =>
      browser.send('Emulation.setScriptExecutionDisabled', { value: true }),
    says: 'cube cannot run here: it needs JavaScript, which is off in this browser.' },
];

Object.assign(Cases, {
  // Every key press of the table, a second into a fresh run.
  async keys(browser, url) {
    for (const { name, key, does, kept } of KeyPresses) {
      await expectOutcome(browser, url, () => pressKey(browser, ...key), does, name);
      if (kept === undefined) continue;
      await openPage(browser, url);
      const actual = await keptFromBrowser(browser, ...key);
      if (actual.join() !== kept.join())
        fail(`${name}: kept from the browser ${actual}, not ${kept}`);
    }
    // Alt+Enter switches the page to full screen and back; held down in full screen, its
    // repeats switch nothing (the page counts the switches asked of the browser).
    await openPage(browser, url);
    for (const full of [true, false]) {
      if (!full) {
        await browser.evaluate(`(() => {
          window.Switches = 0;
          for (const [Of, Name] of [[Document.prototype, "exitFullscreen"],
                                    [Element.prototype, "requestFullscreen"]]) {
            const Switch = Of[Name];
            Of[Name] = function (...Arguments) {
              ++window.Switches;
              return Switch.apply(this, Arguments);
            };
          }
        })()`);
        const held = { key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13, modifiers: Alt };
        for (let repeat = 0; repeat < 5; ++repeat)
          await browser.send('Input.dispatchKeyEvent',
            { type: 'keyDown', ...held, autoRepeat: true });
        await browser.send('Input.dispatchKeyEvent', { type: 'keyUp', ...held });
        const switches = await browser.evaluate('window.Switches');
        if (switches !== 0) fail(`a held Alt+Enter switched ${switches} times`);
      }
      const changed = browser.evaluate(
        'new Promise((Resolve) => addEventListener("fullscreenchange", Resolve, {once: true}))');
      await pressKey(browser, 'Enter', 'Enter', 13, Alt);
      await whileTimeRuns(browser, changed);
      if (await browser.evaluate('document.fullscreenElement !== null') !== full)
        fail(`Alt+Enter did not switch ${full ? 'to' : 'from'} full screen`);
    }
    const switches = await browser.evaluate('window.Switches');
    if (switches !== 1) fail(`the switch from full screen counted ${switches} times, not once`);
  },

  // Every gesture of the table on a touch screen, a second into a fresh run; when the run is
  // over, a tap runs it again.
  async touches(browser, url) {
    await browser.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 1 });
    for (const { name, does, act } of Gestures)
      await expectOutcome(browser, url, () => act(browser), does, name);
    await expectEnding(browser, url, () => Gestures[0].act(browser), Endings.keystroke);
    await browser.evaluate('window.Before = true');
    await Gestures[0].act(browser);
    for (let step = 0; ; ++step) {
      if (step === 100) fail('a tap on the end screen did not run cube again');
      await advance(browser, 100);
      const again = await browser.evaluate('!window.Before && Presented.length === 1')
        .catch(() => false);
      if (again) break;
    }
  },

  // Each failed load says why on the text screen, in place of the picture.
  async failures(browser) {
    for (const { name, setUp, url, says } of FailedLoads) {
      const fresh = await launchChromium();
      try {
        await fresh.send('Page.enable');
        await setUp?.(fresh);
        await fresh.send('Emulation.setVirtualTimePolicy', { policy: 'pause' });
        await fresh.send('Page.navigate', { url: url ? await url() : await serve(page) });
        let shown = '';
        for (let step = 0; step < 100 && !shown.includes(says); ++step) {
          await advance(fresh, 100);
          // What the page shows but its heading, which only assistive technology reads.
          shown = await fresh.evaluate(`document.body.innerText.replace(
            document.querySelector("h1").innerText, "")`);
        }
        if (shown.trim() !== says.trim()) fail(`${name}: the page says ${JSON.stringify(shown)}`);
      } finally {
        await fresh.close();
        for (const copy of Copies.splice(0)) rmSync(copy, { recursive: true, force: true });
      }
    }
  },

  // A file that stalls on its way: the text screen says the page is loading, after a few
  // seconds what it waits for, after ten seconds without a byte that the file has stalled; when
  // the rest comes, the program runs. Time runs on while the file is held back.
  async loading(browser) {
    let holding, release; // the file held back, and what sends the rest of it
    const url = await serve(page, (request, response) => {
      if (request.url !== `/${holding?.file}`) return false;
      const body = readFileSync(join(page, holding.file));
      response.writeHead(200, { 'Content-Type': holding.type });
      response.write(body.subarray(0, 10240));
      release = () => response.end(body.subarray(10240));
      return true;
    });
    await record(browser);
    for (holding of StalledLoads) {
      const { file, waiting, stalled } = holding;
      await browser.send('Emulation.setVirtualTimePolicy', { policy: 'pause' });
      await browser.send('Page.navigate', { url });
      const seen = [];
      for (let step = 0; step < 32; ++step) {
        await advance(browser, 500, 'advance');
        const { text } = await pageState(browser);
        if (seen.at(-1) !== text) seen.push(text);
      }
      // On a loaded machine the other file may still be on its way when the first word of
      // waiting comes: then the held one is named alone once the other is in.
      const quiet = stalled.exec(seen.at(-1))?.[1];
      if (seen[0] !== 'Loading cube…\n' || !seen.includes(waiting) || !(quiet >= 10))
        fail(`${file} held back: the text screen said ${JSON.stringify(seen)}`);
      release();
      for (let step = 0; ; ++step) {
        if (step === 100) fail(`${file} came whole, but no frame 1`);
        await advance(browser, 100);
        const state = await pageState(browser);
        if (state.presented.length && state.canvasShown && state.text === '') break;
      }
      expectPicture(await canvasPicture(browser), frame(1), Width, `frame 1 after ${file} came`);
    }
  },

  // A phone turned on its side and back upright shows the picture as a fresh load held upright
  // does, at the page's own zoom: nothing of the sideways layout widens the page.
  async turn(browser, url) {
    const phone = (width, height, angle) => ({
      width, height, deviceScaleFactor: 3, mobile: true,
      screenOrientation: { type: angle ? 'landscapePrimary' : 'portraitPrimary', angle },
    });
    const layout = async () => [...(await canvasPlace(browser)),
      ...await browser.evaluate('[innerWidth, innerHeight, visualViewport.scale]')];
    // The canvas's place and the page's scroll size, the window's size and its zoom.
    const upright = [0, 275.75, 390, 292.5, 390, 844, 390, 844, 1];
    const sideways = [626 / 3, 35, 1280 / 3, 320, 844, 390, 844, 390, 1];
    const expectLayout = (actual, expected, what) => {
      if (actual.some((value, i) => Math.abs(value - expected[i]) > 0.05))
        fail(`${what}: canvas, page, window and zoom ${actual}, not ${expected}`);
    };
    await openPage(browser, url, phone(390, 844, 0));
    expectLayout(await layout(), upright, 'a fresh load upright');
    for (const [width, height, angle, expected, what] of [
      [844, 390, 90, sideways, 'turned on its side'], [390, 844, 0, upright, 'turned back'],
    ]) {
      await browser.send('Emulation.setDeviceMetricsOverride', phone(width, height, angle));
      await whileTimeRuns(browser,
        browser.evaluate('new Promise((Resolve) => requestAnimationFrame(Resolve))'));
      expectLayout(await layout(), expected, what);
    }
  },

  // A change of the device pixel ratio alone, as on moving the window to another screen, scales
  // the picture to whole device pixels again; on a phone's screen held upright the picture
  // fills the width, on its side the whole scale fits.
  async ratio(browser, url) {
    await openPage(browser, url);
    for (const layout of [
      { window: [1000, 700, 1], place: [180, 110, 640, 480], shot: { scale: 1, at: [180, 110] } },
      { window: [1000, 700, 1.5], place: [220 / 3, 30, 2560 / 3, 640],
        shot: { scale: 2, at: [110, 45] } },
      { window: [1000, 700, 2], place: [180, 110, 640, 480], shot: { scale: 2, at: [360, 220] } },
      { window: [1000, 700, 1], place: [180, 110, 640, 480], shot: { scale: 1, at: [180, 110] } },
      { window: [390, 844, 3], place: [0, 275.75, 390, 292.5] },
      { window: [844, 390, 3], place: [626 / 3, 35, 1280 / 3, 320] },
    ])
      await expectLayout(browser, layout);
    // The window moved to screens of other densities and nothing else: the density's change
    // alone, the second and third as the first.
    await expectLayout(browser, { window: [1000, 700, 1], place: [180, 110, 640, 480] });
    const [one, oneAndAHalf] = [[180, 110, 640, 480], [220 / 3, 30, 2560 / 3, 640]];
    for (const [ratio, place] of [[1.5, oneAndAHalf], [1, one], [1.5, oneAndAHalf]]) {
      const { screenInfos: [{ id }] } = await browser.send('Emulation.getScreenInfos');
      await browser.send('Emulation.updateScreen', { screenId: id, devicePixelRatio: ratio });
      await whileTimeRuns(browser,
        browser.evaluate('new Promise((Resolve) => requestAnimationFrame(Resolve))'));
      const actual = (await canvasPlace(browser)).slice(0, 4);
      const seen = await browser.evaluate('[devicePixelRatio, innerWidth, innerHeight]');
      if (seen.join() !== [ratio, 1000, 700].join())
        fail(`the screen's density alone changed to ${ratio}: the page sees ${seen}`);
      if (actual.some((value, i) => Math.abs(value - place[i]) > 0.05))
        fail(`density ${ratio} alone: canvas at ${actual}, not ${place}`);
    }
    const shown = await presentedCount(browser);
    expectPicture(await canvasPicture(browser), frame(shown), Width,
      `frame ${shown} after the changes`);
  },

  // The accessibility tree names the picture for what it shows, and has one main region, which
  // holds all the page, and one heading. Tab takes the focus to the page, which shows it; a
  // click gives the focus back to the page, without the outline, and the keys still reach the
  // program: a key ends the run.
  async accessible(browser, url) {
    const start = await openPage(browser, url);
    const { nodes } = await browser.send('Accessibility.getFullAXTree');
    const shown = nodes.filter((node) => !node.ignored);
    const images = shown.filter((node) => node.role?.value === 'image');
    const named = images.map((node) => node.name?.value ?? '');
    if (named.length !== 1 || !/wireframe cube/.test(named[0]) || !/key or tap/.test(named[0]))
      fail(`the images of the page are named ${JSON.stringify(named)}`);
    const roles = (role) => shown.filter((node) => node.role?.value === role)
      .map((node) => node.name?.value ?? '');
    if (roles('main').length !== 1 || roles('heading').join() !== 'cube')
      fail(`the page has main regions ${JSON.stringify(roles('main'))} and headings ` +
        JSON.stringify(roles('heading')));
    const outside = await browser.evaluate(`[...document.body.children]
      .filter((Element) => Element.tagName != "MAIN" && Element.tagName != "SCRIPT")
      .map((Element) => Element.tagName)`);
    if (outside.length) fail(`the page has ${outside} outside its main region`);

    const focus = () => browser.evaluate(`(() => {
      const Focused = document.activeElement, Style = getComputedStyle(Focused);
      return [Focused.tagName, Focused.matches(":focus-visible") && Style.outlineStyle != "none" &&
              parseFloat(Style.outlineWidth) > 0];
    })()`);
    await pressKey(browser, 'Tab', 'Tab', 9);
    if ((await focus()).join() !== 'MAIN,true')
      fail(`after Tab the focus is on ${await focus()}, not the page with its outline`);
    await browser.evaluate('document.activeElement.blur()');
    await mouse(browser, 'mousePressed');
    await mouse(browser, 'mouseReleased');
    if ((await focus()).join() !== 'MAIN,false')
      fail(`after a click the focus is on ${await focus()}, not the page without an outline`);
    await pressKey(browser, 'a', 'KeyA', 65);
    await advanceTo(browser, start + 10100);
    const { text } = await pageState(browser);
    if (text !== 'exit code 0\n') fail(`a key after the click did not end the run: ${text}`);
  },
});

// Firefox on real time: frame 1 exact on the canvas, re-scaled to whole device pixels when only
// the ratio changes, and a key a second into the pause ends the run when the pause is over.
Cases.firefox = async (browser, url) => {
  await browser.send('script.addPreloadScript', {
    functionDeclaration: `() => {
      window.Presented = [];
      const Draw = CanvasRenderingContext2D.prototype.putImageData;
      CanvasRenderingContext2D.prototype.putImageData = function (...Arguments) {
        Presented.push(performance.now());
        return Draw.apply(this, Arguments);
      };
    }`,
  });
  const { context } = browser;
  await browser.send('browsingContext.setViewport',
    { context, viewport: { width: 1000, height: 700 }, devicePixelRatio: 1 });
  await browser.send('browsingContext.navigate', { context, url, wait: 'complete' });
  let start;
  for (const deadline = Date.now() + 10000; !start; await new Promise((go) => setTimeout(go, 20))) {
    if (Date.now() > deadline) fail('no frame within 10 s');
    [start] = await browser.evaluate('Presented');
  }
  // The end of the run is when the text screen shows.
  await browser.evaluate(`new MutationObserver(() => { window.Ended ??= performance.now(); })
    .observe(document.getElementById("text"), { childList: true })`);
  expectPicture(await canvasPicture(browser), reference(1), Width, 'frame 1 on the canvas');

  // Firefox has no resize event for a change of the ratio alone, only the change of the media
  // query for it, which must be watched again after each change.
  for (const [ratio, expected] of [[1.5, 2560 / 3], [1, 640], [1.5, 2560 / 3]]) {
    await browser.send('browsingContext.setViewport',
      { context, viewport: { width: 1000, height: 700 }, devicePixelRatio: ratio });
    const width = await browser.evaluate(`new Promise((Resolve) => requestAnimationFrame(() =>
      Resolve(document.getElementById("screen").getBoundingClientRect().width)))`);
    if (Math.abs(width - expected) > 0.05)
      fail(`at ratio ${ratio} alone the canvas is ${width} pixels wide, not ${expected}`);
  }
  // A window too small for the picture: made smaller to fit, centred, and nothing to scroll.
  await browser.send('browsingContext.setViewport',
    { context, viewport: { width: 600, height: 400 }, devicePixelRatio: 1 });
  const small = await browser.evaluate(`new Promise((Resolve) => requestAnimationFrame(() => {
    const Box = document.getElementById("screen").getBoundingClientRect();
    Resolve([Box.left, Box.top, Box.width, Box.height,
             document.scrollingElement.scrollWidth, document.scrollingElement.scrollHeight]);
  }))`);
  const fits = [100 / 3, 0, 1600 / 3, 400, 600, 400];
  if (small.some((value, i) => Math.abs(value - fits[i]) > 0.05))
    fail(`in a window of 600 x 400 the canvas and page are ${small}, not ${fits}`);

  const now = await browser.evaluate('performance.now()');
  await new Promise((go) => setTimeout(go, Math.max(0, start + 1000 - now)));
  await browser.pressKeys('a');
  let state;
  for (const deadline = Date.now() + 20000; !state?.textShown;
    await new Promise((go) => setTimeout(go, 100))) {
    if (Date.now() > deadline) fail(`the run did not end: ${JSON.stringify(state)}`);
    state = await pageState(browser);
  }
  const ended = await browser.evaluate('Ended') - start;
  if (state.canvasShown || state.text !== 'exit code 0\n' || state.presented.length !== 1 ||
      ended < 10000)
    fail(`not the text screen with "exit code 0" after the pause: ${JSON.stringify(state)}, ` +
      `ended ${ended} ms after frame 1`);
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
// A case fails when the browser has left a command unanswered for StallS, naming the commands
// it waits for, or when it has not ended within RunS however busy it kept: on a loaded machine
// a case may take many times its usual time and still be sound.
const StallS = 120, RunS = 900;
const startedAt = Date.now();
const watchdog = setInterval(() => {
  const waiting = browser?.waiting?.() ?? [];
  const stalled = waiting.some(({ seconds }) => seconds >= StallS);
  if (!stalled && Date.now() - startedAt < RunS * 1000) return;
  console.error(`FAIL: ${caseName} ` +
    (stalled ? `stalled: a command unanswered for ${StallS} s` : `did not end within ${RunS} s`) +
    (waiting.length ? `; still waiting for ${waiting.map(({ method, seconds }) =>
      `${method} for ${seconds.toFixed(1)} s`).join(', ')}` : ''));
  browser?.kill();
  process.exit(1);
}, 1000);
browser = caseName === 'firefox' ? await launchFirefox() : await launchChromium();
try {
  await Cases[caseName](browser, url);
} finally {
  clearInterval(watchdog);
  await browser.close();
}
