// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// WebKitGTK for the browser tests: WebKitWebDriver on its own Xvfb display,
// one WebDriver session (a fresh MiniBrowser) per page, spoken to over HTTP.
import { execFile, spawn } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createServer as createHttpServer, request } from "node:http";
import { createServer } from "node:net";
import { pipeline } from "node:stream";
import { tmpdir } from "node:os";
import { join } from "node:path";

// The WebDriver key values of the named keys the tests press.
const namedKeys = {
  Backspace: "\uE003", Tab: "\uE004", Enter: "\uE007", Shift: "\uE008", Control: "\uE009", Alt: "\uE00A",
  Pause: "\uE00B", Escape: "\uE00C", PageUp: "\uE00E", PageDown: "\uE00F", End: "\uE010", Home: "\uE011",
  ArrowLeft: "\uE012", ArrowUp: "\uE013", ArrowRight: "\uE014", ArrowDown: "\uE015", Insert: "\uE016",
  Delete: "\uE017", Meta: "\uE03D",
  ...Object.fromEntries(Array.from({ length: 12 }, (_, i) => [`F${i + 1}`, String.fromCharCode(0xe031 + i)])),
};
const elementKey = "element-6066-11e4-a52e-4f735466cecf";
// How much MiniBrowser's Ctrl++ zooms the page in.
const zoomStep = 1.2;
// How long the driver may take to start, or to let a new session start after the last one closed.
const startLimitMs = 60000;

function keyValue(name) {
  const value = namedKeys[name] ?? ([...name].length === 1 ? name : undefined);
  if (value === undefined) {
    throw new Error(`no WebDriver key for ${JSON.stringify(name)}`);
  }
  return value;
}

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = createServer().listen(0, "127.0.0.1", () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
    probe.once("error", reject);
  });
}

// Xvfb on a display of its own. A display taken in another mount namespace (a
// chroot's /tmp) shows only as a listening socket that could not be made: then
// the next display is tried. Xvfb writes that complaint, then the display's
// number once it is ready, both on its standard error, so the complaint is
// read before the number. Without -noreset the server resets whenever its
// last client goes, as each session's browser does, and drops a browser that
// connects meanwhile ("cannot open display").
async function startXvfb() {
  const first = 100 + Math.floor(Math.random() * 800);
  for (let number = first; number < first + 50; ++number) {
    const xvfb = spawn("Xvfb", [`:${number}`, "-displayfd", "2", "-noreset", "-screen", "0", "2560x1600x24", "-nolisten", "tcp"], {
      stdio: ["ignore", "ignore", "pipe"],
    });
    let output = "";
    const ready = await new Promise((resolve, reject) => {
      xvfb.once("error", reject);
      xvfb.once("exit", () => resolve(false));
      xvfb.stderr.on("data", (data) => {
        output += data;
        if (/^\d+$/m.test(output)) {
          resolve(true);
        }
      });
    });
    if (ready && !/failed|already running/.test(output)) {
      return { xvfb, display: `:${number}` };
    }
    xvfb.kill();
  }
  throw new Error("Xvfb found no free display");
}

function call(port, method, path, body) {
  return new Promise((resolve, reject) => {
    const sent = body === undefined ? "" : JSON.stringify(body);
    const ask = request(
      { host: "127.0.0.1", port, method, path, headers: { "Content-Type": "application/json", "Content-Length": Buffer.byteLength(sent) } },
      (response) => {
        let text = "";
        response.setEncoding("utf8");
        response.on("data", (data) => (text += data));
        response.on("end", () => {
          const { value } = JSON.parse(text || "{}");
          if (response.statusCode === 200) {
            resolve(value);
          } else {
            reject(new Error(`WebDriver ${method} ${path}: ${value?.error}: ${value?.message}`));
          }
        });
      },
    );
    ask.once("error", reject);
    // A browser that has crashed leaves its command unanswered.
    ask.setTimeout(90000, () => ask.destroy(new Error(`WebDriver ${method} ${path}: no answer in 90 s`)));
    ask.end(sent);
  });
}

// The driver has one session at a time, and a closed one may take a moment to go. `proxy`: the
// address of an HTTP proxy that all of the session's requests go through, loopback's too.
async function newSession(port, proxy) {
  const giveUpAt = Date.now() + startLimitMs;
  for (;;) {
    try {
      return await call(port, "POST", "/session", {
        // Navigation returns at once: browser.mjs waits for the document, so nothing waits on a held file.
        capabilities: {
          alwaysMatch: {
            pageLoadStrategy: "none",
            timeouts: { script: 60000 },
            ...(proxy ? { proxy: { proxyType: "manual", httpProxy: proxy } } : {}),
          },
        },
      });
    } catch (error) {
      if (Date.now() > giveUpAt || !/Maximum number of active sessions/.test(error.message)) {
        throw error;
      }
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
}

// A page's network that can be cut, as WebKitWebDriver cannot: an HTTP proxy on loopback that the page's
// session goes through. Whole, it takes each request on to its address on a connection of its own, and a
// connection refused or broken there is the page's connection broken; cut, it breaks every connection it
// holds and each new one, as a network gone does.
async function startNetwork() {
  let cut = false;
  const connections = new Set();
  const proxy = createHttpServer((asked, answer) => {
    const address = new URL(asked.url);
    const onward = request(
      { host: address.hostname, port: address.port, method: asked.method, path: address.pathname + address.search, headers: asked.headers, agent: false },
      (answered) => {
        answer.writeHead(answered.statusCode, answered.rawHeaders);
        pipeline(answered, answer, (error) => error && asked.socket.destroy());
      },
    );
    onward.once("error", () => asked.socket.destroy());
    asked.pipe(onward);
  });
  proxy.on("connection", (connection) => {
    if (cut) {
      connection.destroy();
      return;
    }
    connections.add(connection.once("close", () => connections.delete(connection)));
  });
  await new Promise((resolve, reject) => proxy.once("error", reject).listen(0, "127.0.0.1", resolve));
  return {
    address: `127.0.0.1:${proxy.address().port}`,
    setCut(isCut) {
      cut = isCut;
      if (cut) {
        connections.forEach((connection) => connection.destroy());
      }
    },
    close() {
      proxy.close();
      connections.forEach((connection) => connection.destroy());
    },
  };
}

// xdotool on the display, with `args`.
function xdotool(display, args) {
  return new Promise((resolve, reject) =>
    execFile("xdotool", args, { env: { ...process.env, DISPLAY: display }, timeout: startLimitMs }, (error) =>
      error ? reject(new Error(`xdotool ${args.join(" ")}: ${error.message}`)) : resolve(),
    ),
  );
}

// Gives the system's keyboard focus to the browser's window, as a window manager would on a click: with
// no window manager on the display, no window has it, and nothing in a page matches :focus.
function focusBrowserWindow(display) {
  return xdotool(display, ["search", "--sync", "--onlyvisible", "--class", "MiniBrowser", "windowfocus", "--sync"]);
}

// A page in its own session, its window given the focus: the interface browser.mjs gives every engine.
// `cuttableNetwork`: the page's network goes through a proxy of its own, which setOffline cuts.
// `gtk`: GTK's settings, which setSystemSettings changes under the page and its close puts back.
async function openPage(port, display, gtk, { viewport, cuttableNetwork = false }) {
  const network = cuttableNetwork ? await startNetwork() : null;
  const { sessionId } = await newSession(port, network?.address).catch((error) => {
    network?.close();
    throw error;
  });
  const session = (method, path, body) => call(port, method, `/session/${sessionId}${path}`, body);
  const keys = (actions) => session("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions }] });
  const press = (name) => [
    { type: "keyDown", value: keyValue(name) },
    { type: "keyUp", value: keyValue(name) },
  ];
  const element = async (selector) => (await session("POST", "/element", { using: "css selector", value: selector }))[elementKey];
  // No script runs before the page's own here: errors are caught from the first evaluation in a document on.
  const script = (expression) =>
    session("POST", "/execute/sync", {
      script: `if (!window.testErrors) {
          window.testErrors = [];
          addEventListener("error", (event) => window.testErrors.push(event.message));
          addEventListener("unhandledrejection", (event) => window.testErrors.push(String(event.reason)));
        }
        return ${expression};`,
      args: [],
    });
  // The page's zoom, and what the window has besides the page, measured before any zoom.
  let zoom = 1;
  let extraSize = null;
  // Waits until `expression` is truthy in the page, as long as a start may take.
  const waitInPage = async (expression) => {
    const giveUpAt = Date.now() + startLimitMs;
    while (!(await script(expression))) {
      if (Date.now() > giveUpAt) {
        throw new Error(`timed out waiting for ${expression}`);
      }
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
  };
  const page = {
    goto: (url) => session("POST", "/url", { url }),
    evaluateScript: script,
    keyboard: {
      type: (text) => keys([...text].flatMap(press)),
      press: (combination) => {
        const names = combination.split(/\+(?=.)/);
        const held = names.slice(0, -1).map(keyValue);
        return keys([
          ...held.map((value) => ({ type: "keyDown", value })),
          ...press(names.at(-1)),
          ...held.reverse().map((value) => ({ type: "keyUp", value })),
        ]);
      },
      // WebKitWebDriver drops a key down for a key already down, as the X server does for xdotool's: the
      // key `name` (a character) is held down by xdotool until the X server's own repeat has given the
      // page `repeats` key downs more, and let go; the number of key downs the page had, by its own count.
      async hold(name, repeats) {
        await script(`(window.heldKey = { downs: 0, up: false },
          addEventListener("keydown", (event) => event.key === ${JSON.stringify(name)} && ++window.heldKey.downs, { capture: true }),
          addEventListener("keyup", (event) => event.key === ${JSON.stringify(name)} && (window.heldKey.up = true), { capture: true, once: true }))`);
        await xdotool(display, ["keydown", name]);
        try {
          await waitInPage(`window.heldKey.downs > ${repeats}`);
        } finally {
          await xdotool(display, ["keyup", name]);
        }
        await waitInPage("window.heldKey.up");
        return script("window.heldKey.downs");
      },
    },
    async click(selector) {
      await session("POST", `/element/${await element(selector)}/click`, {});
    },
    // WebKitGTK turns touch input into mouse events.
    async tap(selector) {
      const origin = { [elementKey]: await element(selector) };
      await session("POST", "/actions", {
        actions: [
          {
            type: "pointer",
            id: "finger",
            parameters: { pointerType: "touch" },
            actions: [{ type: "pointerMove", origin, x: 0, y: 0 }, { type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 }],
          },
        ],
      });
    },
    scriptErrors: () => script("window.testErrors"),
    // The window's size is set so that its inside is the viewport asked for. The window is no narrower
    // than its toolbar (447 px): a narrower viewport is had as its user has it, by zooming the page in
    // with Ctrl++ (MiniBrowser's steps of 1.2) until the window at its width is wide enough.
    async setViewport({ width, height }) {
      if (extraSize === null) {
        extraSize = await script("[outerWidth - innerWidth, outerHeight - innerHeight]");
      }
      for (;;) {
        const [extraWidth, extraHeight] = extraSize;
        const inside = (length) => Math.ceil(length * zoom - 0.01);
        await session("POST", "/window/rect", { width: inside(width) + extraWidth, height: inside(height) + extraHeight });
        if ((await script("innerWidth")) <= width) {
          return;
        }
        await focusBrowserWindow(display);
        await xdotool(display, ["key", "--clearmodifiers", "ctrl+plus"]);
        zoom *= zoomStep;
        // Zoomed once the page's inside is as wide as the window's inside at that zoom.
        await waitInPage(`Math.abs((outerWidth - ${extraSize[0]}) / innerWidth - ${zoom}) < 0.01`);
      }
    },
    async setOffline(offline) {
      if (!network) {
        throw new Error("a page's network is cut only where it was opened with cuttableNetwork");
      }
      network.setCut(offline);
    },
    setSystemSettings: async (changes) => gtk.change(changes),
    async close() {
      try {
        await session("DELETE", "");
      } finally {
        network?.close();
        gtk.putBack();
      }
    },
  };
  if (viewport) {
    await page.setViewport(viewport);
  }
  await focusBrowserWindow(display);
  return page;
}

// GTK's settings for the browser as a desktop gives them, from an XSETTINGS manager on its display
// (xsettingsd), at its start and whenever they change: WebKitGTK takes prefers-reduced-motion from
// Gtk/EnableAnimations and prefers-contrast from the HighContrast theme. Its configuration folder
// (XDG_CONFIG_HOME) is an empty one of its own, so that none of the user's GTK settings reach it.
async function startGtkSettings(display, { reducedMotion = false, moreContrast = false }) {
  const folder = mkdtempSync(join(tmpdir(), "webkit-gtk-settings-"));
  const file = join(folder, "xsettingsd.conf");
  const launched = { reducedMotion, moreContrast };
  const write = (settings) =>
    writeFileSync(
      file,
      `Gtk/EnableAnimations ${settings.reducedMotion ? 0 : 1}\nNet/ThemeName "${settings.moreContrast ? "HighContrast" : "Adwaita"}"\n`,
    );
  write(launched);
  const manager = spawn("xsettingsd", ["--config", file], { env: { ...process.env, DISPLAY: display }, stdio: ["ignore", "ignore", "pipe"] });
  // It says so once the display's settings are its own.
  let output = "";
  await new Promise((resolve, reject) => {
    manager.once("error", reject);
    manager.once("exit", () => reject(new Error(`xsettingsd ended: ${output}`)));
    manager.stderr.setEncoding("utf8").on("data", (data) => {
      output = (output + data).slice(-4000);
      if (/Took ownership of selection/.test(output)) {
        resolve();
      }
    });
  });
  let changed = false;
  return {
    folder,
    // The settings `changes` over those of the launch, for the browser running.
    change(changes) {
      changed = true;
      write({ ...launched, ...changes });
      manager.kill("SIGHUP");
    },
    putBack() {
      if (changed) {
        changed = false;
        write(launched);
        manager.kill("SIGHUP");
      }
    },
    manager,
    close() {
      manager.kill();
      rmSync(folder, { recursive: true, force: true });
    },
  };
}

// Xvfb, its XSETTINGS manager and WebKitWebDriver, with the system's `settings` (see browser.mjs) that GTK can give; `close` ends them.
export async function startWebKit(settings = {}) {
  const { xvfb, display } = await startXvfb();
  const port = await freePort();
  const gtk = await startGtkSettings(display, settings).catch((error) => {
    xvfb.kill();
    throw error;
  });
  const driver = spawn("WebKitWebDriver", [`--port=${port}`], {
    stdio: ["ignore", "ignore", "pipe"],
    env: { ...process.env, DISPLAY: display, XDG_CONFIG_HOME: gtk.folder },
  });
  // The end of the driver's and browser's output, for a session that does not start.
  let output = "";
  driver.stderr.setEncoding("utf8").on("data", (data) => (output = (output + data).slice(-4000)));
  const endAll = () => {
    driver.kill();
    gtk.close();
    xvfb.kill();
  };
  // Ended with this process, also when a signal ends it.
  const endAllAndDie = (signal) => {
    endAll();
    process.kill(process.pid, signal);
  };
  process.once("exit", endAll);
  process.once("SIGINT", endAllAndDie);
  process.once("SIGTERM", endAllAndDie);
  const giveUpAt = Date.now() + startLimitMs;
  for (;;) {
    try {
      await call(port, "GET", "/status");
      break;
    } catch (error) {
      if (Date.now() > giveUpAt || driver.exitCode !== null) {
        endAll();
        throw error;
      }
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }
  return {
    newPage: (options) =>
      openPage(port, display, gtk, options).catch((error) => {
        throw new Error(`${error.message}; the driver's last output:\n${output}`);
      }),
    async close() {
      const ended = [driver, gtk.manager, xvfb].map(
        (child) => new Promise((resolve) => (child.exitCode !== null || child.signalCode ? resolve() : child.once("exit", resolve))),
      );
      process.removeListener("exit", endAll);
      process.removeListener("SIGINT", endAllAndDie);
      process.removeListener("SIGTERM", endAllAndDie);
      endAll();
      await Promise.all(ended);
    },
  };
}
