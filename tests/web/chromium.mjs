// Headless Chromium driven over the DevTools protocol on a pipe, with one page to load.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

// Starts Chromium with a fresh profile and attaches to its page. Commands go to the page;
// events of the page arrive through on() and next().
export async function launchChromium() {
  const profile = mkdtempSync(join(tmpdir(), 'cube-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${profile}`, '--remote-debugging-pipe', 'about:blank',
  ];
  // Chromium refuses to run as root inside its sandbox.
  if (process.getuid() === 0) args.unshift('--no-sandbox');
  // The protocol runs over descriptors 3 (to the browser) and 4 (from it), one JSON message
  // ending in a NUL byte at a time.
  const child = spawn('chromium', args, { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
  let log = '';
  child.stderr.on('data', (data) => { log += data; });
  const pending = new Map();
  const listeners = [];
  let nextId = 1;
  let received = Buffer.alloc(0);
  child.stdio[4].on('data', (data) => {
    received = Buffer.concat([received, data]);
    for (let end; (end = received.indexOf(0)) >= 0; received = received.subarray(end + 1)) {
      const message = JSON.parse(received.subarray(0, end).toString());
      if (message.id && pending.has(message.id)) {
        const { resolve, reject, method } = pending.get(message.id);
        pending.delete(message.id);
        if (message.error) reject(new Error(`${method}: ${message.error.message}`));
        else resolve(message.result);
      } else if (message.method) {
        for (const listener of [...listeners]) listener(message);
      }
    }
  });
  const exited = new Promise((resolve) => child.on('exit', resolve));
  exited.then(() => {
    for (const { reject, method } of pending.values())
      reject(new Error(`${method}: Chromium ended\n${log}`));
  });

  const command = (method, params = {}, sessionId = undefined) =>
    new Promise((resolve, reject) => {
      const id = nextId++;
      pending.set(id, { resolve, reject, method, sent: Date.now() });
      child.stdio[3].write(JSON.stringify({ id, method, params, sessionId }) + '\0');
    });

  const { targetInfos } = await command('Target.getTargets');
  const page = targetInfos.find((target) => target.type === 'page');
  const { sessionId } = await command('Target.attachToTarget',
    { targetId: page.targetId, flatten: true });

  const browser = {
    send: (method, params) => command(method, params, sessionId),
    // Calls listener with the params of every event named method.
    on(method, listener) {
      listeners.push((message) => {
        if (message.method === method && message.sessionId === sessionId) listener(message.params);
      });
    },
    // The params of the next event named method.
    next(method) {
      return new Promise((resolve) => {
        const listener = (message) => {
          if (message.method !== method || message.sessionId !== sessionId) return;
          listeners.splice(listeners.indexOf(listener), 1);
          resolve(message.params);
        };
        listeners.push(listener);
      });
    },
    // The value of a JavaScript expression in the page, awaited when it is a promise.
    async evaluate(expression) {
      const { result, exceptionDetails } = await browser.send('Runtime.evaluate',
        { expression, returnByValue: true, awaitPromise: true });
      if (exceptionDetails) throw new Error(`${expression}: ${exceptionDetails.text}`);
      return result.value;
    },
    // The commands still without an answer, and for how many seconds, for a test to see a
    // stalled browser and say what it waits for.
    waiting() {
      return [...pending.values()].map(({ method, sent }) =>
        ({ method, seconds: (Date.now() - sent) / 1000 }));
    },
    // Ends the browser at once, for a test that has run out of time.
    kill() {
      child.kill('SIGKILL');
    },
    async close() {
      // Asked to close, the browser ends its helper processes too; killed, it may leave them
      // writing to the profile for a while.
      const killer = setTimeout(() => child.kill('SIGKILL'), 5000);
      await command('Browser.close').catch(() => child.kill('SIGTERM'));
      await exited;
      clearTimeout(killer);
      rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    },
  };
  return browser;
}
