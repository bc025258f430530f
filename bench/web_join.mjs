// The browser page against the programs on a set of 1 GiB (33 parts at -filesize 32767, with
// its checksum list), in headless Chromium and Firefox: the rebuild, from the click to the whole
// file on disk (Chromium's "Save as…" and download, Firefox's download), against `sewpart` on
// the same set; and the check of every part against the list, from the pick of the files to the
// verdict, against `sha256sum -c` on the parts' lines of the same list. Each round runs every
// way once, the peer first; the figures are the medians over the rounds, of the times and of
// each way's ratio to its peer in the same round, and the peak memory of the browser's
// processes over the idle page with the parts picked.
//
//   node bench/web_join.mjs [SIZE_MIB] [ROUNDS] [WAYS]   (after tests/web/run.sh has built the
//     page and web/node_modules; PARTSET_BIN names the programs; WAYS picks some of "save",
//     "download" and "check", with commas between: all three when absent; PARTSET_BASE_PAGE,
//     the folder of another build of the page, such as main's, adds its "Save as…" to every
//     round, right after this page's, so that a change is measured against it under one load)
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, readFileSync, renameSync, rmSync, statSync, writeFileSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { performance } from "node:perf_hooks";
import { BIN, BROWSERS, chooseFiles, freshResult, openPage, servePage, shown, startBrowser } from "../tests/web/browser.mjs";

const sizeMiB = Number(process.argv[2] || 1024);
const rounds = Number(process.argv[3] || 5);
const chosenWays = (process.argv[4] || "save,download,check").split(",");
const work = mkdtempSync(join(tmpdir(), "partset-web-bench-"));
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// Resident memory of a process and all its descendants, in bytes.
function treeResident(rootPid) {
  const parents = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "latin1");
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
    } catch { /* gone */ }
  }
  let total = 0;
  const pending = [rootPid];
  while (pending.length > 0) {
    const pid = pending.pop();
    try {
      const status = readFileSync(`/proc/${pid}/status`, "latin1");
      total += Number(/VmRSS:\s+(\d+)/.exec(status)?.[1] || 0) * 1024;
    } catch { /* gone */ }
    for (const [child, parent] of parents) {
      if (parent === pid) pending.push(child);
    }
  }
  return total;
}

// Samples the resident memory of the browser's processes until stop() gives the peak over idle.
function memorySampler(pid) {
  const idle = treeResident(pid);
  let peak = idle;
  const timer = setInterval(() => { peak = Math.max(peak, treeResident(pid)); }, 100);
  return { stop() { clearInterval(timer); return (peak - idle) / 1048576; } };
}

function seconds(start) {
  return (performance.now() - start) / 1000;
}

// A source of random bytes, cut into its set with its list; cutpart ends a finished split with
// status 1. The list's lines of the parts alone are what sha256sum -c checks.
function makeSet() {
  execFileSync("dd", ["if=/dev/urandom", `of=${join(work, "BIG.BIN")}`, "bs=1M", `count=${sizeMiB}`, "status=none"]);
  try {
    execFileSync(join(BIN, "cutpart"), ["-checksum", "-filesize", "32767", "BIG.BIN"], { cwd: work, stdio: "ignore" });
  } catch { /* cutpart ends a finished split with status 1 */ }
  const lines = readFileSync(join(work, "BIG.sha256"), "latin1").split("\n").filter((line) => /\.spt$/.test(line));
  writeFileSync(join(work, "PARTS.sha256"), `${lines.join("\n")}\n`);
  execFileSync("mv", [join(work, "BIG.BIN"), join(work, "REFERENCE.BIN")]);
}

// The peer of the page's rebuilds, which are given the parts alone: sewpart's join of the parts
// alone too, the list set aside (beside part 01 it would check every part and the file).
function timeSewpart() {
  rmSync(join(work, "BIG.BIN"), { force: true });
  renameSync(join(work, "BIG.sha256"), join(work, "BIG.sha256.aside"));
  const start = performance.now();
  try {
    execFileSync(join(BIN, "sewpart"), ["BIG01.spt"], { cwd: work, stdio: "ignore" });
  } finally {
    renameSync(join(work, "BIG.sha256.aside"), join(work, "BIG.sha256"));
  }
  const time = seconds(start);
  rmSync(join(work, "BIG.BIN"), { force: true });
  return time;
}

function timeSha256sum() {
  const start = performance.now();
  execFileSync("sha256sum", ["--quiet", "-c", "PARTS.sha256"], { cwd: work, stdio: "ignore" });
  return seconds(start);
}

async function waitForDownload(folder, name, size) {
  const path = join(folder, name);
  for (;;) {
    if (existsSync(path) && statSync(path).size === size &&
        !readdirSync(folder).some((file) => /\.(crdownload|part)$/.test(file))) {
      return;
    }
    await sleep(50);
  }
}

async function pickedPage(browser, url, files) {
  const page = await openPage(browser.browser, url);
  await freshResult(page, "#join-verdict", () => chooseFiles(page, "#join-files", files), 300000);
  await sleep(1000);
  return page;
}

// Chromium's "Save as…": the page writes through createWritable into the file the picker gives;
// a file of the private storage (on disk, in the profile) stands in for the picker's. The
// writes are counted, with the time spent inside them, where the browser copies the bytes.
async function benchSaveAs(parts, size, pageFolder) {
  const browser = await startBrowser("chromium");
  const server = await servePage(pageFolder);
  const page = await pickedPage(browser, server.url, parts);
  await page.evaluate(async () => {
    const root = await navigator.storage.getDirectory();
    const handle = await root.getFileHandle("SAVED.BIN", { create: true });
    window.showSaveFilePicker = async () => handle;
    window.benchWrites = { count: 0, milliseconds: 0 };
    const write = FileSystemWritableFileStream.prototype.write;
    FileSystemWritableFileStream.prototype.write = async function timedWrite(data) {
      const start = performance.now();
      await write.call(this, data);
      window.benchWrites.count += 1;
      window.benchWrites.milliseconds += performance.now() - start;
    };
  });
  const memory = memorySampler(browser.browser.process().pid);
  const start = performance.now();
  await freshResult(page, "#join-done", () => page.click("#join-save"), 300000);
  const time = seconds(start);
  const overIdle = memory.stop();
  const saved = await page.evaluate(async () =>
    (await (await (await navigator.storage.getDirectory()).getFileHandle("SAVED.BIN")).getFile()).size);
  if (saved !== size) {
    throw new Error(`the saved file holds ${saved} bytes`);
  }
  const writes = await page.evaluate(() => window.benchWrites);
  await browser.close();
  server.close();
  return { time, overIdle, note: `${writes.count} writes, ${(writes.milliseconds / 1000).toFixed(2)} s inside them` };
}

async function benchDownload(name, parts, size) {
  const browser = await startBrowser(name);
  const page = await pickedPage(browser, undefined, parts);
  const memory = memorySampler(browser.browser.process().pid);
  const start = performance.now();
  await page.click("#join-download");
  await waitForDownload(browser.downloads, "BIG.BIN", size);
  const time = seconds(start);
  const overIdle = memory.stop();
  execFileSync("cmp", [join(work, "REFERENCE.BIN"), join(browser.downloads, "BIG.BIN")]);
  await browser.close();
  return { time, overIdle };
}

// The check against the list: from the pick of the parts and the list to the verdict, whose
// progress the page shows meanwhile.
async function benchCheck(name, files) {
  const browser = await startBrowser(name);
  const page = await openPage(browser.browser);
  const memory = memorySampler(browser.browser.process().pid);
  const start = performance.now();
  await page.$eval("#join-verdict", (element) => { element.hidden = true; });
  await chooseFiles(page, "#join-files", files);
  const verdict = await shown(page, "#join-verdict", 300000);
  const time = seconds(start);
  const overIdle = memory.stop();
  if (!/every part matches the checksum list BIG\.sha256/.test(verdict.text)) {
    throw new Error(`the check ended otherwise: ${verdict.text}`);
  }
  await browser.close();
  return { time, overIdle };
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

makeSet();
const size = statSync(join(work, "REFERENCE.BIN")).size;
const parts = readdirSync(work).filter((file) => file.endsWith(".spt")).sort().map((file) => join(work, file));
const checked = [...parts, join(work, "BIG.sha256")];
const ways = [];
if (BROWSERS.includes("chromium") && chosenWays.includes("save")) {
  ways.push({ label: "Chromium, \"Save as…\"", peer: "sewpart", run: () => benchSaveAs(parts, size) });
  if (process.env.PARTSET_BASE_PAGE) {
    ways.push({ label: "Chromium, \"Save as…\", base page", peer: "sewpart",
      run: () => benchSaveAs(parts, size, resolve(process.env.PARTSET_BASE_PAGE)) });
  }
}
for (const name of chosenWays.includes("download") ? BROWSERS : []) {
  ways.push({ label: `${name === "chromium" ? "Chromium" : "Firefox"}, download`, peer: "sewpart", run: () => benchDownload(name, parts, size) });
}
for (const name of chosenWays.includes("check") ? BROWSERS : []) {
  ways.push({ label: `${name === "chromium" ? "Chromium" : "Firefox"}, check against the list`, peer: "sha256sum", run: () => benchCheck(name, checked) });
}
const peers = { sewpart: timeSewpart, sha256sum: timeSha256sum };
const results = new Map(ways.map((way) => [way.label, { times: [], ratios: [], memory: [] }]));
const peerTimes = { sewpart: [], sha256sum: [] };
for (let round = 1; round <= rounds; round++) {
  for (const way of ways) {
    const peer = peers[way.peer]();
    peerTimes[way.peer].push(peer);
    const result = await way.run();
    const figures = results.get(way.label);
    figures.times.push(result.time);
    figures.ratios.push(result.time / peer);
    figures.memory.push(result.overIdle);
    console.log(`round ${round}: ${way.label} ${result.time.toFixed(2)} s, ${way.peer} ${peer.toFixed(2)} s ` +
      `(${(result.time / peer).toFixed(1)}x), ${result.overIdle.toFixed(0)} MiB over the idle page` +
      `${result.note ? `, ${result.note}` : ""}; load average ${loadavg()[0].toFixed(1)}`);
  }
}
console.log(`\nset: ${sizeMiB} MiB in ${parts.length} parts with its list; ${rounds} rounds; medians:`);
for (const [peer, times] of Object.entries(peerTimes).filter(([, times]) => times.length > 0)) {
  console.log(`| ${peer} | ${median(times).toFixed(2)} s | | |`);
}
for (const way of ways) {
  const figures = results.get(way.label);
  console.log(`| ${way.label} | ${median(figures.times).toFixed(2)} s | ${median(figures.ratios).toFixed(1)}x ${way.peer} | ` +
    `${median(figures.memory).toFixed(0)} MiB |`);
}
rmSync(work, { recursive: true, force: true });
