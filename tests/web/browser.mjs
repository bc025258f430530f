// Starts Debian's Chromium or Firefox ESR headless through puppeteer-core (Chromium over the
// DevTools protocol, Firefox over WebDriver BiDi) and opens the page from disk, as a user who
// double-clicks index.html would. Helpers put files into the page as a drop or through the file
// chooser, and take back what the page wrote.
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { basename, dirname, join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import assert from "node:assert/strict";
import { after, before } from "node:test";
import puppeteer from "../../web/node_modules/puppeteer-core/lib/puppeteer/puppeteer-core.js";

export const BROWSERS = (process.env.PARTSET_WEB_BROWSERS || "chromium firefox").split(/\s+/).filter(Boolean);

export const PAGE = resolve(process.env.PARTSET_PAGE || "build-web/page", "index.html");
export const BIN = resolve(process.env.PARTSET_BIN || "build/bin");

const CHROMIUM_FLAGS = [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

// A browser with an empty profile on disk (a private profile would keep the page's private
// folder in memory), and a folder for its downloads; close() removes both.
export async function startBrowser(name) {
  const profile = mkdtempSync(join(tmpdir(), `partset-${name}-`));
  const downloads = join(profile, "downloads");
  mkdirSync(downloads);
  const common = { headless: true, userDataDir: profile, downloadBehavior: { policy: "allow", downloadPath: downloads } };
  const browser = name === "firefox"
    ? await puppeteer.launch({
      ...common,
      browser: "firefox",
      executablePath: process.env.PARTSET_FIREFOX || "/usr/bin/firefox-esr",
      extraPrefsFirefox: { "browser.download.dir": downloads, "browser.download.folderList": 2 },
    })
    : await puppeteer.launch({
      ...common,
      executablePath: process.env.PARTSET_CHROMIUM || "/usr/bin/chromium",
      args: CHROMIUM_FLAGS,
    });
  return {
    browser,
    downloads,
    async close() {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

const CONTENT_TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css" };

// Serves the page's folder on the loopback interface, as a static host would; gives its URL.
// Chromium keeps no private folder for a page opened from disk: the tests of the picked file,
// which stand in for the picker with a file of that folder, use the served page.
export async function servePage() {
  const folder = dirname(PAGE);
  const server = createServer((request, response) => {
    const name = basename(new URL(request.url, "http://localhost").pathname) || "index.html";
    try {
      const body = readFileSync(join(folder, name));
      response.writeHead(200, { "content-type": CONTENT_TYPES[name.slice(name.lastIndexOf("."))] || "application/octet-stream" });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  return { url: `http://127.0.0.1:${server.address().port}/index.html`, close: () => server.close() };
}

// The page, opened from disk (or from `url`). Errors of its scripts are collected, and so is
// every request that leaves the page's own folder (none may).
export async function openPage(browser, url = pathToFileURL(PAGE).href) {
  const page = await browser.newPage();
  page.scriptErrors = [];
  page.foreignRequests = [];
  const home = url.slice(0, url.lastIndexOf("/") + 1);
  page.on("pageerror", (error) => page.scriptErrors.push(error.message));
  // A request the page's policy refuses shows as an error on the console.
  page.on("console", (message) => {
    if (message.type() === "error") {
      page.scriptErrors.push(message.text());
    }
  });
  page.on("request", (request) => {
    const target = request.url();
    if (!target.startsWith(home) && !target.startsWith("blob:") && !target.startsWith("data:")) {
      page.foreignRequests.push(target);
    }
  });
  await page.goto(url);
  return page;
}

// Files into the page as a drop on `zone`, each { name, bytes }.
export async function dropFiles(page, zone, files) {
  const encoded = files.map((file) => ({ name: file.name, base64: Buffer.from(file.bytes).toString("base64") }));
  await page.evaluate((zoneSelector, list) => {
    const transfer = new DataTransfer();
    for (const file of list) {
      const bytes = Uint8Array.from(atob(file.base64), (c) => c.charCodeAt(0));
      transfer.items.add(new File([bytes], file.name));
    }
    const zoneElement = document.querySelector(zoneSelector);
    zoneElement.dispatchEvent(new DragEvent("dragover", { dataTransfer: transfer, bubbles: true, cancelable: true }));
    zoneElement.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, zone, encoded);
}

// Files into the page through the file chooser `input`, by their paths on disk.
export async function chooseFiles(page, input, paths) {
  const element = await page.$(input);
  await element.uploadFile(...paths);
}

// Waits until the element shows (a verdict after a run), and gives its class and text.
export async function shown(page, selector) {
  await page.waitForFunction((s) => !document.querySelector(s).hidden, { timeout: 30000 }, selector);
  return page.$eval(selector, (element) => ({ kind: element.className, text: element.textContent }));
}

// For the tests of one describe block: a browser started before them with the page open (from
// disk, or served when `served`), and closed after them, when the page must have met no script
// error and made no request outside its folder. `session.page` is the page.
export function pageSession(browserName, { served = false, section = null } = {}) {
  const session = {};
  before(async () => {
    session.browser = await startBrowser(browserName);
    session.server = served ? await servePage() : null;
    session.page = await openPage(session.browser.browser, session.server ? session.server.url : undefined);
    if (section) {
      await session.page.click(section);
    }
  });
  after(async () => {
    assert.deepEqual(session.page.scriptErrors, []);
    assert.deepEqual(session.page.foreignRequests, []);
    await session.browser.close();
    if (session.server) {
      session.server.close();
    }
  });
  return session;
}

// Empties the browser's downloads folder, before an action whose downloads a test counts.
export function clearDownloads(browser) {
  for (const name of readdirSync(browser.downloads)) {
    rmSync(join(browser.downloads, name), { recursive: true, force: true });
  }
}

function completeDownloads(folder) {
  const names = readdirSync(folder);
  if (names.some((name) => /\.(crdownload|part)$/.test(name))) {
    return null;
  }
  return new Map(names.map((name) => [name, statSync(join(folder, name)).size]));
}

// The files the browser's downloads brought into its folder, each { name, bytes }, sorted by
// name, once at least `count` files are there, none of them still being written, and nothing
// has changed for a while. Fails when they do not come.
export async function downloadedFiles(browser, count, timeout = 60000) {
  let last = "";
  let steady = 0;
  for (let waited = 0; waited < timeout; waited += 100) {
    const files = completeDownloads(browser.downloads);
    const seen = files ? JSON.stringify([...files]) : "";
    steady = files && files.size >= count && seen === last ? steady + 1 : 0;
    last = seen;
    if (steady >= 5) {
      return [...files.keys()].sort().map((name) => ({ name, bytes: readFileSync(join(browser.downloads, name)) }));
    }
    await new Promise((done) => setTimeout(done, 100));
  }
  throw new Error(`fewer than ${count} downloads in ${browser.downloads}: ${readdirSync(browser.downloads).join(", ")}`);
}
