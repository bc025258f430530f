// Starts Debian's Chromium or Firefox ESR headless through puppeteer-core (Chromium over the
// DevTools protocol, Firefox over WebDriver BiDi) and opens the page from disk, as a user who
// double-clicks index.html would. Helpers put files into the page as a drop or through the file
// chooser, and take back what the page wrote.
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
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

// Serves the page's folder (or `folder`, another build of the page) on the loopback interface,
// as a static host would; gives its URL. Chromium keeps no private folder for a page opened
// from disk: the tests of the picked file, which stand in for the picker with a file of that
// folder, use the served page.
export async function servePage(folder = dirname(PAGE)) {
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
  page.browserName = (await browser.version()).toLowerCase().includes("firefox") ? "firefox" : "chromium";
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

// Files into the page as a person drops them on `zone`, each { name, bytes }, where a name may
// hold folders ("January/REPORT01.spt"). In Chromium a real drop: the files are written to disk
// and their top items (files, folders) dropped by path through the DevTools protocol, which
// gives the page a trusted drop with real Files and entries. Firefox's remote protocol has no
// drop of files: there the page gets a synthetic drop whose items give entries, folders
// included, as a browser's do.
export async function dropFiles(page, zone, files) {
  if (page.browserName === "chromium") {
    return dropFromDisk(page, zone, topItems(folderOfFiles(files), files));
  }
  const encoded = files.map((file) => ({ name: file.name, base64: Buffer.from(file.bytes).toString("base64") }));
  await page.evaluate(syntheticDrop, zone, encoded);
}

// Writes `files` ({ name, bytes }, names with folders) into a new folder; gives its path.
export function folderOfFiles(files) {
  const folder = mkdtempSync(join(tmpdir(), "partset-drop-"));
  for (const file of files) {
    mkdirSync(dirname(join(folder, file.name)), { recursive: true });
    writeFileSync(join(folder, file.name), file.bytes);
  }
  return folder;
}

// The paths of the files and folders at the top of `files` within `folder`, in their order.
function topItems(folder, files) {
  return [...new Set(files.map((file) => file.name.split("/")[0]))].map((item) => join(folder, item));
}

// A real drop of the files and folders at `paths` on `zone` (Chromium only).
export async function dropFromDisk(page, zone, paths) {
  const box = await (await page.$(zone)).boundingBox();
  const at = { x: box.x + box.width / 2, y: box.y + Math.min(box.height / 2, 20) };
  const session = page.devtools || (page.devtools = await page.createCDPSession());
  const data = { items: [], files: paths, dragOperationsMask: 1 };
  for (const type of ["dragEnter", "dragOver", "drop"]) {
    await session.send("Input.dispatchDragEvent", { type, ...at, data });
  }
}

// Runs in the page: a drop on the element of `zoneSelector` of `list` ({ name, base64 }), whose
// items give file and folder entries as a browser's drop does.
function syntheticDrop(zoneSelector, list) {
  const fileEntry = (path, file) => ({
    isFile: true, isDirectory: false, name: file.name, fullPath: `/${path}`,
    file: (done) => done(file),
  });
  const folderEntry = (path, children) => ({
    isFile: false, isDirectory: true, name: path.split("/").pop(), fullPath: `/${path}`,
    createReader: () => {
      let given = false;
      return { readEntries: (done) => { done(given ? [] : children); given = true; } };
    },
  });
  const tree = new Map();
  for (const item of list) {
    const bytes = Uint8Array.from(atob(item.base64), (c) => c.charCodeAt(0));
    const parts = item.name.split("/");
    let folder = tree;
    for (const part of parts.slice(0, -1)) {
      folder = folder.get(part) instanceof Map ? folder.get(part) : folder.set(part, new Map()).get(part);
    }
    folder.set(`${parts[parts.length - 1]}\u0000${folder.size}`, new File([bytes], parts[parts.length - 1]));
  }
  const entryOf = (key, value, prefix) => {
    const name = key.split("\u0000")[0];
    const path = prefix === "" ? name : `${prefix}/${name}`;
    return value instanceof Map
      ? folderEntry(path, [...value].map(([childKey, child]) => entryOf(childKey, child, path)))
      : fileEntry(path, value);
  };
  const entries = [...tree].map(([key, value]) => entryOf(key, value, ""));
  const transfer = {
    items: entries.map((entry) => ({ kind: "file", webkitGetAsEntry: () => entry })),
    files: entries.map((entry) => (entry.isFile ? new File([], entry.name) : new File([], entry.name))),
  };
  const zoneElement = document.querySelector(zoneSelector);
  for (const type of ["dragover", "drop"]) {
    const event = new Event(type, { bubbles: true, cancelable: true });
    Object.defineProperty(event, "dataTransfer", { value: transfer });
    zoneElement.dispatchEvent(event);
  }
}

// Files into the page through the file chooser `input`, by their paths on disk.
export async function chooseFiles(page, input, paths) {
  const element = await page.$(input);
  await element.uploadFile(...paths);
}

// Waits until the element shows (a verdict after a run), and gives its class and text.
// Waits until the element shows a result (a verdict, not the notice of work under way), and
// gives its class, its text and the text of each of its sentences.
export async function shown(page, selector, timeout = 30000) {
  await page.waitForFunction((s) => {
    const element = document.querySelector(s);
    return !element.hidden && !element.classList.contains("busy");
  }, { timeout }, selector);
  return page.$eval(selector, (element) => ({
    kind: element.className,
    text: element.textContent,
    sentences: [...element.querySelectorAll("li")].map((item) => item.textContent),
  }));
}

// Hides the element `selector`, does `action`, and gives the result it shows then: never the
// one it showed before.
export async function freshResult(page, selector, action, timeout = 30000) {
  await page.$eval(selector, (element) => { element.hidden = true; });
  await action();
  return shown(page, selector, timeout);
}

// Gives the rebuild a folder of `files` (names with folders, one top folder for all), as the
// browser allows: Chromium reads no folder dropped on a page opened from disk, so there the
// folder is picked with the folder chooser; Firefox takes the drop.
export function giveFolder(page, files) {
  if (page.browserName !== "chromium") {
    return dropAndExamine(page, files);
  }
  const folder = folderOfFiles(files);
  return freshResult(page, "#join-verdict", () => chooseFiles(page, "#join-folder", topItems(folder, files)));
}

// Drops `files` on the rebuild's zone and gives the verdict the page comes to.
export function dropAndExamine(page, files) {
  return freshResult(page, "#join-verdict", () => dropFiles(page, "#join-drop", files));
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
